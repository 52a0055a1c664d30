// SPDX-License-Identifier: BSD-2-Clause-Patent
// chipset-sim: boots the driver on the simulated machine and drives it step by step, printing
// what each step did, as text or as one JSON document, and writing the run as a waveform.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>

#include "tools/chipset_sim/cmos_preset_text.h"
#include "tools/chipset_sim/json_report.h"
#include "tools/chipset_sim/session.h"
#include "tools/chipset_sim/step.h"
#include "tools/chipset_sim/step_arguments.h"
#include "tools/chipset_sim/text_report.h"
#include "tools/chipset_sim/waveform.h"

namespace {

struct Outputs {
  bool Json = false;
  std::string Vcd; // the waveform's file, or none
};

// The waveform's file, opened before the run so that a path that cannot be written is bad
// input rather than a run lost at its end.
std::ofstream OpenVcd(const std::string& Path) {
  std::ofstream File(Path, std::ios::binary | std::ios::trunc);
  if (!File) {
    throw std::invalid_argument("--vcd: cannot write " + Path + ": " + std::strerror(errno));
  }
  return File;
}

uint64_t AccessBudget(const std::string& Word) {
  try {
    return chipset_sim::ParseCount(Word);
  } catch (const std::invalid_argument& Error) {
    throw std::invalid_argument(std::string("--access-budget: ") + Error.what());
  }
}

class Run {
public:
  Run(const chipset_sim::SessionOptions& Options, const Outputs& Out)
      : session_(Options), json_(Options.Trace), json_wanted_(Out.Json) {}

  // Runs the steps until one stops the platform or the driver never returns. False after a
  // fault of the driver or of the simulation (misuse of the firmware, a bus fault), which ends
  // the run.
  bool Steps(const std::vector<chipset_sim::Step>& Steps) {
    try {
      for (const chipset_sim::Step& Next : Steps) {
        if (!json_wanted_) {
          chipset_sim::PrintStepStart(std::cout, Next);
        }
        const chipset_sim::StepReport Report = session_.Run(Next);
        marks_.push_back({Report.Start, chipset_sim::StepText(Next)});
        stop_ = Report.Stop;
        json_wanted_ ? json_.Add(Report) : chipset_sim::PrintStepReport(std::cout, Report);
        if (Report.Stop) {
          break;
        }
      }
    } catch (const std::exception& Error) {
      std::cerr << "chipset-sim: the run failed: " << Error.what() << '\n';
      json_.Fail(Error.what());
      return false;
    }
    return true;
  }

  void WriteVcd(std::ofstream& File) const {
    const sim::Machine& Machine = session_.Machine();
    chipset_sim::WriteWaveform({Machine.trace.Records(),
                                Machine.trace.Total() - Machine.trace.Records().size(),
                                session_.WindowBases(), marks_, stop_, Machine.clock.Now()},
                               File);
  }

  // False, with a message, where the document cannot be given.
  bool WriteJson() const {
    if (json_.Refusal()) {
      std::cerr << "chipset-sim: " << *json_.Refusal() << '\n';
      return false;
    }
    // Written as it is serialised, without a copy of the whole text.
    std::cout << std::setw(2) << json_.Document(session_.Machine().trace.Total()) << '\n';
    return true;
  }

  chipset_sim::Session& Session() { return session_; }
  // The access budget ran out: the driver hung.
  bool NeverReturned() const { return stop_ && !stop_->Kind; }

private:
  chipset_sim::Session session_;
  chipset_sim::JsonReport json_;
  bool json_wanted_;
  std::vector<chipset_sim::StepMark> marks_;
  std::optional<chipset_sim::RunStop> stop_;
};

} // namespace

int main(int argc, char** argv) {
  CLI::App App{"Boot the chipset runtime driver on the simulated machine and drive it."};
  App.footer(chipset_sim::kStepUsage);

  chipset_sim::SessionOptions Options;
  Outputs Out;
  std::string Clock;
  std::string Vars;
  std::string Budget;
  std::vector<std::string> Cmos;
  std::vector<std::string> Words;
  App.add_option("--clock", Clock,
                 "the clock's registers at power-on, e.g. 2023-02-30T08:15:00: each field "
                 "in BCD as written, invalid dates included, so 0 to 99 (the year 0 to 9999)");
  // One text each time it is given, so that the steps after it stay steps.
  App.add_option("--cmos", Cmos,
                 "a CMOS RAM byte at power-on, BANK:INDEX=VALUE, e.g. 1:0x9F=0x55 (bank 0: "
                 "0x0E-0x7F but 0x32; bank 1: 0x00-0xFF); repeatable, the last for a byte wins")
      ->allow_extra_args(false);
  App.add_option("--vars", Vars, "variable store file, kept across runs like flash");
  App.add_flag("--capsule", Options.Capsule, "a capsule update is pending (CapsuleUpdateData)");
  App.add_flag("--trace", Options.Trace,
               "print every bus access, decoded (with --json, in the document)");
  App.add_option("--vcd", Out.Vcd, "write the run as a waveform (Value Change Dump) to FILE");
  App.add_flag("--json", Out.Json, "print the run as one JSON document instead of text");
  App.add_option("--access-budget", Budget,
                 "accesses allowed in the whole run before the driver counts as never "
                 "returning, 0 to 0xFFFFFFFF (default 20000000)");
  App.add_option("steps", Words, "steps to run, in order")->required();
  CLI11_PARSE(App, argc, argv);

  if (!Clock.empty()) {
    Options.Clock = Clock;
  }
  if (!Vars.empty()) {
    Options.Vars = Vars;
  }
  try {
    if (!Budget.empty()) {
      Options.AccessBudget = AccessBudget(Budget);
    }
    for (const std::string& Text : Cmos) {
      Options.Cmos.push_back(chipset_sim::ParseCmosPreset(Text));
    }
    const std::vector<chipset_sim::Step> Steps = chipset_sim::ParseSteps(Words);
    Run R(Options, Out);
    std::optional<std::ofstream> Vcd;
    if (!Out.Vcd.empty()) {
      Vcd = OpenVcd(Out.Vcd);
    }
    const bool Completed = R.Steps(Steps);
    // After a fault too: the store keeps what the driver wrote before it, as flash would, and
    // the waveform shows the run up to the fault.
    R.Session().Finish();
    if (Vcd) {
      R.WriteVcd(*Vcd);
      Vcd->close();
      if (!*Vcd) {
        std::cerr << "chipset-sim: --vcd: writing " << Out.Vcd << " failed\n";
        return 1;
      }
    }
    if (Out.Json && !R.WriteJson()) {
      return 1;
    }
    return Completed && !R.NeverReturned() ? 0 : 1;
  } catch (const std::invalid_argument& Error) {
    // Bad input, found before any step runs.
    std::cerr << "chipset-sim: " << Error.what() << '\n';
    return 2;
  } catch (const std::exception& Error) {
    // The variable store could not be read or written.
    std::cerr << "chipset-sim: " << Error.what() << '\n';
    return 1;
  }
}
