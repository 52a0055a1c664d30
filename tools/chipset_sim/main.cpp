// chipset-sim: boots the driver on the simulated machine and drives it step by step, printing
// what each step did.
#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/chipset_sim/session.h"
#include "tools/chipset_sim/step.h"

namespace {

// Runs the steps until one stops the platform. False after a fault of the driver or of the
// simulation (misuse of the firmware, a bus fault), which ends the run.
bool RunSteps(chipset_sim::Session& Session, const std::vector<chipset_sim::Step>& Steps) {
  try {
    for (const chipset_sim::Step& Next : Steps) {
      if (!Session.Run(Next)) {
        break;
      }
    }
  } catch (const std::exception& Error) {
    std::cerr << "chipset-sim: the run failed: " << Error.what() << '\n';
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  CLI::App App{"Boot the chipset runtime driver on the simulated machine and drive it."};
  App.footer(chipset_sim::StepUsage);

  chipset_sim::SessionOptions Options;
  std::string Clock;
  std::string Vars;
  std::vector<std::string> Words;
  App.add_option("--clock", Clock,
                 "the clock's registers at power-on, e.g. 2023-02-30T08:15:00: each field "
                 "in BCD as written, invalid dates included, so 0 to 99 (the year 0 to 9999)");
  App.add_option("--vars", Vars, "variable store file, kept across runs like flash");
  App.add_flag("--capsule", Options.Capsule, "a capsule update is pending (CapsuleUpdateData)");
  App.add_flag("--trace", Options.Trace, "print every bus access, decoded");
  App.add_option("steps", Words, "steps to run, in order")->required();
  CLI11_PARSE(App, argc, argv);

  if (!Clock.empty()) {
    Options.Clock = Clock;
  }
  if (!Vars.empty()) {
    Options.Vars = Vars;
  }
  try {
    const std::vector<chipset_sim::Step> Steps = chipset_sim::ParseSteps(Words);
    chipset_sim::Session Session(Options, std::cout);
    const bool Completed = RunSteps(Session, Steps);
    // After a fault too: the store keeps what the driver wrote before it, as flash would.
    Session.Finish();
    return Completed ? 0 : 1;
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
