// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "board/board_settings.h"
#include "metronome/tick_wait.h"
#include "platform/chipset_io.h"
#include "platform/firmware_services.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/cmos_clock.h"
#include "sim/firmware/guid.h"
#include "sim/harness/capsule_pending_setup.h"
#include "sim/machine/trace_decoder.h"
#include "sim/text/calendar_text.h"
#include "sim/text/status_text.h"
#include "tools/chipset_sim/step_arguments.h"
#include "tools/chipset_sim/time_record_text.h"

namespace chipset_sim {
namespace {

// The mask keeps the low eight bits, so 0x123 prints as "0x23" and no value needs more than two
// digits. With the terminator that is five characters, which fit the buffer.
std::string Byte(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "0x%02X", Value & 0xFF);
  return Text;
}

// The clock byte of a --clock field: its two decimal digits in BCD.
UINT8 ClockByte(unsigned Field, const std::string& Clock) {
  // Tested on the full unsigned value, before the cast to UINT8: a field of 300 would otherwise
  // shrink to 44 and pass as a valid byte.
  if (Field > BCD_BASE * BCD_BASE - 1) {
    throw std::invalid_argument("--clock: a field above 99 has no BCD form (a year 0 to 9999, "
                                "the others 0 to 99): " +
                                Clock);
  }
  // The decimal digits become the hex digits: 59 is stored as 0x59. Month 13 passes too, as 0x13,
  // because only the two-digit form is checked.
  return EncodeBcd(static_cast<UINT8>(Field));
}

// The clock as the model reads it in its own mode, or why there is no time to show.
std::string ClockText(const std::optional<std::chrono::sys_seconds>& Time) {
  if (!Time) {
    return "(no valid time in the registers)";
  }
  return sim::DateTimeText(*Time);
}

// The clock as ClockText shows it, or null.
nlohmann::ordered_json ClockJson(const std::optional<std::chrono::sys_seconds>& Time) {
  // Both branches must have the same type, hence the explicit wrapping. A default-constructed
  // ordered_json is JSON null.
  return Time ? nlohmann::ordered_json(ClockText(Time)) : nlohmann::ordered_json();
}

// While it lives, each PM timer read costs at least Cost; the machine's own cost comes back
// when it goes, also when the wait ends the run.
class CoarserTimerReads {
public:
  // own_ takes the machine's cost in the initializer list, before the body raises it; the
  // destructor relies on that order.
  CoarserTimerReads(sim::Machine& Machine, uint64_t Cost)
      : machine_(Machine), own_(Machine.costs.PmTimerRead) {
    // The larger of the two wins, so a short wait, for which Cost may be 0, keeps the machine's
    // own cost.
    machine_.costs.PmTimerRead = std::max(own_, Cost);
  }
  ~CoarserTimerReads() { machine_.costs.PmTimerRead = own_; }
  // A copy would put the cost back when it was destroyed, while the first object still needed the
  // coarser one.
  CoarserTimerReads(const CoarserTimerReads&) = delete;
  CoarserTimerReads& operator=(const CoarserTimerReads&) = delete;

private:
  sim::Machine& machine_;
  uint64_t own_;
};

// A variable is identified by name and vendor GUID together; equal names under two GUIDs are two
// variables. Data and attributes are left out, so a changed variable still matches its earlier
// self.
bool SameVariable(const sim::Variable& A, const sim::Variable& B) {
  return A.Name == B.Name && sim::SameGuid(A.VendorGuid, B.VendorGuid);
}

} // namespace

// The order matters. CMOS presets come after --clock, so a preset for a clock register replaces
// the byte --clock wrote there. The snapshot of the variables comes last, after the store is
// loaded and the capsule is set up, so that the first step does not report those variables as its
// own changes.
Session::Session(const SessionOptions& Options) : options_(Options) {
  if (options_.Clock) {
    // Written in BCD in 24-hour mode, unchecked but for the BCD form: an invalid date is the
    // point of the option, so that the driver's repair at load can be watched.
    const std::optional<EFI_TIME> Time = ParseTime(*options_.Clock);
    if (!Time) {
      throw std::invalid_argument("--clock: not a time record: " + *options_.Clock);
    }
    // The year is split over two registers: 2024 gives 24 for RTC_YEAR and 20 for RTC_CENTURY,
    // stored as 0x24 and 0x20. The fields are held as unsigned so that a century above 99, such as
    // 123 from the year 12345, reaches the check in ClockByte whole.
    const std::pair<UINT8, unsigned> Fields[] = {
        {RTC_SECONDS, Time->Second},      {RTC_MINUTES, Time->Minute},
        {RTC_HOURS, Time->Hour},          {RTC_DAY_OF_MONTH, Time->Day},
        {RTC_MONTH, Time->Month},         {RTC_YEAR, Time->Year % 100u},
        {RTC_CENTURY, Time->Year / 100u},
    };
    for (const auto& [Register, Field] : Fields) {
      // ClockByte may throw after earlier registers were written. That leaves nothing half set up
      // for a caller, since the constructor fails and there is no Session.
      platform_.machine.cmos.Poke(Register, ClockByte(Field, *options_.Clock));
    }
  }
  // The RAM as the board's firmware or a previous boot left it. A run never powers the
  // platform on again (a reset or sleep ends it), so these bytes are written once.
  for (const sim::CmosPreset& Preset : options_.Cmos) {
    sim::ApplyCmosPreset(platform_.machine, Preset);
  }
  if (options_.AccessBudget) {
    platform_.machine.SetAccessBudget(*options_.AccessBudget);
  }
  if (options_.Vars) {
    platform_.firmware.Variables().Load(*options_.Vars);
  }
  if (options_.Capsule) {
    sim::MakeCapsulePending(platform_);
  }
  // This is a copy, the baseline against which ReportEffects compares the store after the first
  // step.
  variables_seen_ = platform_.firmware.Variables().All();
}

// The step methods fill report_ as they go instead of returning a result. When a step is cut short
// by an exception, the lines and results it had already stored therefore stay in the report. Only
// the two exceptions that end a simulated run are caught; others, such as std::invalid_argument
// from a parser, pass to the caller.
StepReport Session::Run(const Step& Next) {
  // Clears what the last step left, including the moved-from state after the return below.
  report_ = StepReport{};
  report_.Performed = Next;
  report_.Start = platform_.machine.clock.Now();
  try {
    const auto& Args = Next.Arguments;
    // These names must match the step table that ParseSteps uses. A name without a branch here
    // does nothing and raises no error. at(0) throws std::out_of_range if a step arrives without
    // its argument, which ParseSteps rules out.
    if (Next.Name == "boot") {
      Boot();
    } else if (Next.Name == "gettime") {
      GetTime();
    } else if (Next.Name == "settime") {
      SetTime(Args.at(0));
    } else if (Next.Name == "getwakeup") {
      GetWakeup();
    } else if (Next.Name == "setwakeup") {
      SetWakeup(Args);
    } else if (Next.Name == "exit-boot-services") {
      ExitBootServices();
    } else if (Next.Name == "virtual") {
      Virtual();
    } else if (Next.Name == "ticks") {
      Ticks(Args.at(0));
    } else if (Next.Name == "advance") {
      Advance(Args.at(0));
    } else if (Next.Name == "reset") {
      Reset(Args.at(0));
    } else if (Next.Name == "regs") {
      Registers();
    }
  } catch (const sim::PlatformStopped& Stop) {
    // The time is read here, after the exception has unwound the step, so it is the simulated time
    // at which the platform stopped.
    report_.Stop = RunStop{platform_.machine.clock.Now(), Stop.Kind, Stop.SleepType, Stop.what()};
    Say(Stop.what());
  } catch (const sim::AccessBudgetExceeded& Hang) {
    // Kind stays empty because the platform itself did not stop; that is how a reader of the
    // report tells a hang from a reset or sleep.
    report_.Stop = RunStop{platform_.machine.clock.Now(), std::nullopt, 0,
                           std::string("the driver never returned: ") + Hang.what()};
    Say(report_.Stop->Text);
  }
  report_.End = platform_.machine.clock.Now();
  // Runs after the handlers, so variables, POST codes and accesses from before a stop are reported
  // too.
  ReportEffects();
  return std::move(report_);
}

// The constructor only loads the store and no destructor saves it, so changes to variables reach
// the file only if the caller calls this. Without --vars it does nothing.
void Session::Finish() {
  if (options_.Vars) {
    platform_.firmware.Variables().Save(*options_.Vars);
  }
}

// ChipsetMmioBase is read at each call, so the answer follows a change of mapping. Both entries
// are returned even when they are equal.
std::vector<uint64_t> Session::WindowBases() const {
  return {BOARD_CHIPSET_MMIO_BASE, ChipsetMmioBase};
}

// Starts the driver and then rebuilds from the firmware's call log which protocols it installed.
// The clock is sampled on both sides of the start so that a repair shows as a difference.
void Session::Boot() {
  // Must be read before StartDriver, which may rewrite the clock.
  const std::optional<std::chrono::sys_seconds> Before = platform_.machine.cmos.Time();
  const EFI_STATUS Status = platform_.StartDriver();
  report_.Status = Status;
  Say("entry: " + sim::StatusText(Status));
  nlohmann::ordered_json Installed = nlohmann::ordered_json::array();
  for (const sim::CallRecord& Call : platform_.firmware.Log().Calls()) {
    // Selects by prefix, so each logged service whose name begins with "Install" is listed. A call
    // logged without a GUID or result gets an empty string for it.
    if (Call.Service.starts_with("Install")) {
      const std::string Guid = Call.Guid ? sim::GuidText(*Call.Guid) : "";
      const std::string Result = Call.Result ? sim::StatusText(*Call.Result) : "";
      Say(Call.Service + " " + Guid + " -> " + Result);
      Installed.push_back({{"service", Call.Service}, {"guid", Guid}, {"status", Result}});
    }
  }
  const std::optional<std::chrono::sys_seconds> After = platform_.machine.cmos.Time();
  const bool Repaired = platform_.machine.cmos.Peek(CMOS_REPAIR_MARKER) == CMOS_REPAIR_MARK;
  if (Repaired) {
    Say("the clock check repaired the clock (CMOS byte " + Byte(CMOS_REPAIR_MARKER) + " = " +
        Byte(CMOS_REPAIR_MARK) + ")");
  }
  Say("clock before: " + ClockText(Before));
  Say("clock after:  " + ClockText(After));
  report_.Results = {{"installed", Installed},
                     {"clock_repaired", Repaired},
                     {"clock_before", ClockJson(Before)},
                     {"clock_after", ClockJson(After)}};
}

void Session::GetTime() {
  EFI_TIME Time{};
  EFI_TIME_CAPABILITIES Capabilities{};
  const EFI_STATUS Status = platform_.Runtime()->GetTime(&Time, &Capabilities);
  report_.Status = Status;
  std::string Line = "GetTime: " + sim::StatusText(Status);
  // The output structures are used only when the call did not fail. After an error the report
  // carries the status and no results.
  if (!EFI_ERROR(Status)) {
    Line += "  " + sim::TimeText(Time) + "  (resolution " +
            std::to_string(Capabilities.Resolution) + ", accuracy " +
            std::to_string(Capabilities.Accuracy) + ")";
    report_.Results = {{"time", TimeJson(Time)},
                       {"capabilities",
                        {{"resolution", Capabilities.Resolution},
                         {"accuracy", Capabilities.Accuracy},
                         {"sets_to_zero", Capabilities.SetsToZero != 0}}}};
  }
  Say(Line);
}

void Session::SetTime(const std::string& Text) {
  EFI_TIME Time = ParseTimeArgument(Text);
  // Stored before the call, so the requested time is in the report even if the call ends the run.
  // The status is then left unset, as its assignment is never reached.
  report_.Results = {{"time", TimeJson(Time)}};
  report_.Status = platform_.Runtime()->SetTime(&Time);
  Say("SetTime " + sim::TimeText(Time) + ": " + sim::StatusText(*report_.Status));
}

void Session::GetWakeup() {
  BOOLEAN Enabled = 0;
  BOOLEAN Pending = 0;
  EFI_TIME Time{};
  const EFI_STATUS Status = platform_.Runtime()->GetWakeupTime(&Enabled, &Pending, &Time);
  report_.Status = Status;
  std::string Line = "GetWakeupTime: " + sim::StatusText(Status);
  if (!EFI_ERROR(Status)) {
    // BOOLEAN is a small integer type: to_string prints 0 or 1 here, while the != 0 comparisons
    // below make true JSON booleans.
    Line += "  enabled=" + std::to_string(Enabled) + " pending=" + std::to_string(Pending) + "  " +
            sim::TimeText(Time);
    report_.Results = {
        {"enabled", Enabled != 0}, {"pending", Pending != 0}, {"time", TimeJson(Time)}};
  }
  Say(Line);
}

// The first argument is indexed unchecked, relying on ParseSteps having required on or off. The
// TIME is optional; without one the service receives a null pointer and the report shows a null
// time.
void Session::SetWakeup(const std::vector<std::string>& Arguments) {
  const BOOLEAN Enable = ParseSwitch(Arguments[0]);
  std::optional<EFI_TIME> Time;
  if (Arguments.size() > 1) {
    Time = ParseTimeArgument(Arguments[1]);
  }
  report_.Results = {{"enable", Enable != 0},
                     {"time", Time ? TimeJson(*Time) : nlohmann::ordered_json()}};
  report_.Status = platform_.Runtime()->SetWakeupTime(Enable, Time ? &*Time : nullptr);
  Say("SetWakeupTime " + Arguments[0] + (Time ? " " + sim::TimeText(*Time) : "") + ": " +
      sim::StatusText(*report_.Status));
}

void Session::ExitBootServices() {
  platform_.firmware.ExitBootServices();
  report_.Results = {{"after_exit_boot_services", AfterExitBootServices != FALSE}};
  Say("boot services ended; AfterExitBootServices = " + std::to_string(AfterExitBootServices));
}

void Session::Virtual() {
  // The map is set before the two addresses are read, so that the output shows the pointers as the
  // call left them.
  report_.Status = platform_.firmware.SetVirtualAddressMap();
  const uint64_t Runtime = sim::Address(RuntimeServices);
  report_.Results = {{"runtime_services", Runtime}, {"chipset_mmio_base", ChipsetMmioBase}};
  Say("SetVirtualAddressMap: " + sim::StatusText(*report_.Status));
  Say("RuntimeServices = " + sim::Hex(Runtime) +
      ", ChipsetMmioBase = " + sim::Hex(ChipsetMmioBase));
}

void Session::Ticks(const std::string& Count) {
  const UINT32 Ticks = ParseCount(Count);
  // A long wait would take billions of timer reads; let each read stand for more time, so that
  // any wait takes at most about a hundred thousand of them. Only during this wait: the steps
  // after it read the timer at its own cost again.
  const uint64_t Ideal = uint64_t{Ticks} * 100;
  sim::Machine& Machine = platform_.machine;
  // For the longest wait the minimum cost is 4,294,967 ns per read. For 50 ticks the division
  // gives 0 and the machine's own cost stands. The object needs its name: an unnamed temporary
  // would be destroyed at the end of this statement, before the wait.
  const CoarserTimerReads Coarser(Machine, Ideal / 100'000);
  const uint64_t Start = Machine.clock.Now();
  report_.Status = MetronomeProtocol.WaitForTick(&MetronomeProtocol, Ticks);
  // Measured on the simulated clock, so it can differ from the time asked; the report gives both.
  const uint64_t Elapsed = Machine.clock.Now() - Start;
  report_.Results = {{"ticks", Ticks}, {"waited_ns", Elapsed}, {"asked_ns", Ideal}};
  Say("WaitForTick(" + std::to_string(Ticks) + "): " + sim::StatusText(*report_.Status) +
      ", waited " + std::to_string(Elapsed) + " ns of simulated time (" + std::to_string(Ideal) +
      " ns asked)");
}

void Session::Advance(const std::string& Duration) {
  // Moves the simulated clock directly, without a call to a driver service, so this step reports
  // no status.
  platform_.machine.clock.Advance(ParseDuration(Duration));
  const std::optional<std::chrono::sys_seconds> Now = platform_.machine.cmos.Time();
  report_.Results = {{"clock", ClockJson(Now)}};
  Say("clock now: " + ClockText(Now));
}

void Session::Reset(const std::string& Kind) {
  ResetRequest Request = ParseReset(Kind);
  // Results are filled before the call because a reset normally leaves ResetSystem by an
  // exception, which Run turns into the report's Stop. The "returned" entry and the line after it
  // appear only when the call came back.
  report_.Results = {{"type", static_cast<UINT32>(Request.Type)},
                     {"data", Request.Data ? nlohmann::ordered_json(sim::GuidText(*Request.Data))
                                           : nlohmann::ordered_json()}};
  platform_.Runtime()->ResetSystem(Request.Type, EFI_SUCCESS,
                                   Request.Data ? sizeof *Request.Data : 0,
                                   Request.Data ? &*Request.Data : nullptr);
  report_.Results["returned"] = true;
  Say("ResetSystem returned");
}

void Session::Registers() {
  sim::CmosClock& Cmos = platform_.machine.cmos;
  const sim::AcpiPm& Acpi = platform_.machine.acpi;
  std::ostringstream Text;
  // The bytes are shown raw, not decoded. A BCD minute of 59 prints as 0x59 here, and the JSON
  // below holds the same byte as the number 89.
  Text << "clock: century " << Byte(Cmos.Peek(RTC_CENTURY)) << " year " << Byte(Cmos.Peek(RTC_YEAR))
       << " month " << Byte(Cmos.Peek(RTC_MONTH)) << " day " << Byte(Cmos.Peek(RTC_DAY_OF_MONTH))
       << " weekday " << Byte(Cmos.Peek(RTC_DAY_OF_WEEK)) << "  " << Byte(Cmos.Peek(RTC_HOURS))
       << ":" << Byte(Cmos.Peek(RTC_MINUTES)) << ":" << Byte(Cmos.Peek(RTC_SECONDS));
  Say(Text.str());
  // Empties the stream so that the next line does not repeat this one.
  Text.str("");
  Text << "alarm: " << Byte(Cmos.Peek(RTC_HOURS_ALARM)) << ":" << Byte(Cmos.Peek(RTC_MINUTES_ALARM))
       << ":" << Byte(Cmos.Peek(RTC_SECONDS_ALARM)) << " day field (D) "
       << Byte(Cmos.Peek(RTC_STATUS_D));
  Say(Text.str());
  Text.str("");
  Text << "status A " << Byte(Cmos.Peek(RTC_STATUS_A)) << ", B " << Byte(Cmos.Peek(RTC_STATUS_B))
       << ", C " << Byte(Cmos.Peek(RTC_STATUS_C)) << "; CMOS " << Byte(CMOS_REPAIR_MARKER) << ' '
       << Byte(Cmos.Peek(CMOS_REPAIR_MARKER)) << ", bank 1 " << Byte(CMOS_EXT_SLEEP_FLAGS) << ' '
       << Byte(Cmos.PeekExtended(CMOS_EXT_SLEEP_FLAGS)) << ", " << Byte(CMOS_EXT_HEALTH_MARKER)
       << ' ' << Byte(Cmos.PeekExtended(CMOS_EXT_HEALTH_MARKER));
  Say(Text.str());
  Text.str("");
  Text << "PM1_STS " << sim::Hex(Acpi.Pm1Status()) << ", PM1_EN " << sim::Hex(Acpi.Pm1Enable())
       << ", PM1_CNT " << sim::Hex(Acpi.Pm1Control()) << ", reset control 0xCF9 "
       << Byte(platform_.machine.reset.Peek());
  Say(Text.str());
  report_.Results = {{"clock",
                      {{"century", Cmos.Peek(RTC_CENTURY)},
                       {"year", Cmos.Peek(RTC_YEAR)},
                       {"month", Cmos.Peek(RTC_MONTH)},
                       {"day_of_month", Cmos.Peek(RTC_DAY_OF_MONTH)},
                       {"day_of_week", Cmos.Peek(RTC_DAY_OF_WEEK)},
                       {"hours", Cmos.Peek(RTC_HOURS)},
                       {"minutes", Cmos.Peek(RTC_MINUTES)},
                       {"seconds", Cmos.Peek(RTC_SECONDS)}}},
                     {"alarm",
                      {{"hours", Cmos.Peek(RTC_HOURS_ALARM)},
                       {"minutes", Cmos.Peek(RTC_MINUTES_ALARM)},
                       {"seconds", Cmos.Peek(RTC_SECONDS_ALARM)},
                       {"status_d", Cmos.Peek(RTC_STATUS_D)}}},
                     {"status_a", Cmos.Peek(RTC_STATUS_A)},
                     {"status_b", Cmos.Peek(RTC_STATUS_B)},
                     {"status_c", Cmos.Peek(RTC_STATUS_C)},
                     {"cmos_repair_marker", Cmos.Peek(CMOS_REPAIR_MARKER)},
                     {"ext_sleep_flags", Cmos.PeekExtended(CMOS_EXT_SLEEP_FLAGS)},
                     {"ext_health_marker", Cmos.PeekExtended(CMOS_EXT_HEALTH_MARKER)},
                     {"pm1_sts", Acpi.Pm1Status()},
                     {"pm1_en", Acpi.Pm1Enable()},
                     {"pm1_cnt", Acpi.Pm1Control()},
                     {"reset_control", platform_.machine.reset.Peek()}};
}

// Works by comparing the platform's state with what was seen at the end of the previous step, then
// moves the marks forward. It must run exactly once per step, after the step's last effect;
// skipping it would charge one step's effects to the next.
void Session::ReportEffects() {
  // Variables created, changed or deleted by the step.
  const std::vector<sim::Variable>& Now = platform_.firmware.Variables().All();
  for (const sim::Variable& V : Now) {
    auto Old = std::find_if(variables_seen_.begin(), variables_seen_.end(),
                            [&](const sim::Variable& S) { return SameVariable(S, V); });
    // New, or different in data or attributes. Only the end states are compared, so a variable
    // that is changed and put back within one step is not reported.
    if (Old == variables_seen_.end() || Old->Data != V.Data || Old->Attributes != V.Attributes) {
      report_.Variables.push_back({V, false});
    }
  }
  for (const sim::Variable& S : variables_seen_) {
    // The second pass finds deletions, which the loop over the current variables cannot see. The
    // flag true marks them, and the report gets the contents from before the step.
    if (std::none_of(Now.begin(), Now.end(),
                     [&](const sim::Variable& V) { return SameVariable(S, V); })) {
      report_.Variables.push_back({S, true});
    }
  }
  // Now refers to the store's own list, so the assignment copies it; this must follow both loops,
  // which need the old list.
  variables_seen_ = Now;

  const std::vector<uint8_t>& Codes = platform_.machine.post.Codes();
  // The list covers the whole run, and the codes past the mark belong to this step.
  report_.PostCodes.assign(Codes.begin() + static_cast<std::ptrdiff_t>(post_codes_seen_),
                           Codes.end());
  post_codes_seen_ = Codes.size();

  if (options_.Trace) {
    const sim::Trace& Trace = platform_.machine.trace;
    report_.Trace = Trace.Records();
    // Records stop growing at the recording limit while Total goes on counting, so the mark can
    // lie past the end of the records; min then makes this step's part empty.
    report_.TraceFirst = std::min<size_t>(trace_seen_, Trace.Records().size());
    // Of this step's accesses, those past the recording limit.
    report_.Unrecorded =
        Trace.Total() - trace_seen_ - (Trace.Records().size() - report_.TraceFirst);
    report_.WindowBases = WindowBases();
    trace_seen_ = Trace.Total();
  }
}

} // namespace chipset_sim
