#include "tools/chipset_sim/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "driver/driver_state.h"
#include "metronome/metronome_protocol.h"
#include "platform/chipset_io.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "reset/capsule_pending.h"
#include "rtc/bcd.h"
#include "sim/firmware/guid.h"
#include "sim/machine/trace_decoder.h"
#include "tools/chipset_sim/status_text.h"
#include "tools/chipset_sim/step_arguments.h"
#include "tools/chipset_sim/time_text.h"

namespace chipset_sim {
namespace {

std::string Byte(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "0x%02X", Value & 0xFF);
  return Text;
}

std::string Narrow(const std::u16string& Name) {
  return {Name.begin(), Name.end()};
}

// The clock byte of a --clock field: its two decimal digits in BCD.
UINT8 ClockByte(unsigned Field, const std::string& Clock) {
  if (Field > BCD_BASE * BCD_BASE - 1) {
    throw std::invalid_argument("--clock: a field above 99 has no BCD form (a year 0 to 9999, "
                                "the others 0 to 99): " +
                                Clock);
  }
  return EncodeBcd(static_cast<UINT8>(Field));
}

std::string DataText(const std::vector<UINT8>& Data) {
  std::string Text;
  for (UINT8 B : Data) {
    Text += Byte(B).substr(2);
  }
  return Text.empty() ? "(empty)" : Text;
}

// The clock as the model reads it in its own mode, or why there is no time to show.
std::string ClockText(const std::optional<std::chrono::sys_seconds>& Time) {
  if (!Time) {
    return "(no valid time in the registers)";
  }
  const auto Day = std::chrono::floor<std::chrono::days>(*Time);
  const std::chrono::year_month_day Date(Day);
  const std::chrono::hh_mm_ss Clock(*Time - Day);
  char Text[64];
  std::snprintf(Text, sizeof Text, "%04d-%02u-%02u %02lld:%02lld:%02lld", int(Date.year()),
                unsigned(Date.month()), unsigned(Date.day()),
                static_cast<long long>(Clock.hours().count()),
                static_cast<long long>(Clock.minutes().count()),
                static_cast<long long>(Clock.seconds().count()));
  return Text;
}

bool SameVariable(const sim::Variable& A, const sim::Variable& B) {
  return A.Name == B.Name && sim::SameGuid(A.VendorGuid, B.VendorGuid);
}

} // namespace

Session::Session(const SessionOptions& Options, std::ostream& Out) : options_(Options), out_(Out) {
  if (options_.Clock) {
    // Written in BCD in 24-hour mode, unchecked but for the BCD form: an invalid date is the
    // point of the option, so that the driver's repair at load can be watched.
    const std::optional<EFI_TIME> Time = ParseTime(*options_.Clock);
    if (!Time) {
      throw std::invalid_argument("--clock: not a time record: " + *options_.Clock);
    }
    const std::pair<UINT8, unsigned> Fields[] = {
        {RTC_SECONDS, Time->Second},      {RTC_MINUTES, Time->Minute},
        {RTC_HOURS, Time->Hour},          {RTC_DAY_OF_MONTH, Time->Day},
        {RTC_MONTH, Time->Month},         {RTC_YEAR, Time->Year % 100u},
        {RTC_CENTURY, Time->Year / 100u},
    };
    for (const auto& [Register, Field] : Fields) {
      platform_.machine.cmos.Poke(Register, ClockByte(Field, *options_.Clock));
    }
  }
  if (options_.Vars) {
    platform_.firmware.Variables().Load(*options_.Vars);
  }
  if (options_.Capsule) {
    platform_.firmware.Variables().Put(
        {u"CapsuleUpdateData",
         CapsuleVariableGuid,
         EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
         {0x01}});
  }
  variables_seen_ = platform_.firmware.Variables().All();
}

bool Session::Run(const Step& Next) {
  out_ << "> " << Next.Name;
  for (const std::string& Argument : Next.Arguments) {
    out_ << ' ' << Argument;
  }
  out_ << '\n';

  bool Going = true;
  try {
    const auto& Args = Next.Arguments;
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
      platform_.firmware.ExitBootServices();
      out_ << "  boot services ended; AfterExitBootServices = " << int(AfterExitBootServices)
           << '\n';
    } else if (Next.Name == "virtual") {
      out_ << "  SetVirtualAddressMap: " << StatusText(platform_.firmware.SetVirtualAddressMap())
           << "\n  RuntimeServices = " << sim::Hex(sim::Address(RuntimeServices))
           << ", ChipsetMmioBase = " << sim::Hex(ChipsetMmioBase) << '\n';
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
    out_ << "  " << Stop.what() << '\n';
    Going = false;
  } catch (const sim::AccessBudgetExceeded& Hang) {
    out_ << "  the driver never returned: " << Hang.what() << '\n';
    Going = false;
  }
  ReportEffects();
  return Going;
}

void Session::Finish() {
  if (options_.Vars) {
    platform_.firmware.Variables().Save(*options_.Vars);
  }
}

void Session::Boot() {
  const std::optional<std::chrono::sys_seconds> Before = platform_.machine.cmos.Time();
  out_ << "  entry: " << StatusText(platform_.StartDriver()) << '\n';
  for (const sim::CallRecord& Call : platform_.firmware.Log().Calls()) {
    if (Call.Service.starts_with("Install")) {
      out_ << "  " << Call.Service << " " << (Call.Guid ? sim::GuidText(*Call.Guid) : "") << " -> "
           << (Call.Result ? StatusText(*Call.Result) : "") << '\n';
    }
  }
  const std::optional<std::chrono::sys_seconds> After = platform_.machine.cmos.Time();
  if (platform_.machine.cmos.Peek(CMOS_REPAIR_MARKER) == CMOS_REPAIR_MARK) {
    out_ << "  the clock check repaired the clock (CMOS byte " << Byte(CMOS_REPAIR_MARKER) << " = "
         << Byte(CMOS_REPAIR_MARK) << ")\n";
  }
  out_ << "  clock before: " << ClockText(Before) << "\n  clock after:  " << ClockText(After)
       << '\n';
}

void Session::GetTime() {
  EFI_TIME Time{};
  EFI_TIME_CAPABILITIES Capabilities{};
  const EFI_STATUS Status = platform_.Runtime()->GetTime(&Time, &Capabilities);
  out_ << "  GetTime: " << StatusText(Status);
  if (!EFI_ERROR(Status)) {
    out_ << "  " << TimeText(Time) << "  (resolution " << Capabilities.Resolution << ", accuracy "
         << Capabilities.Accuracy << ")";
  }
  out_ << '\n';
}

void Session::SetTime(const std::string& Text) {
  EFI_TIME Time = ParseTimeArgument(Text);
  out_ << "  SetTime " << TimeText(Time) << ": " << StatusText(platform_.Runtime()->SetTime(&Time))
       << '\n';
}

void Session::GetWakeup() {
  BOOLEAN Enabled = 0;
  BOOLEAN Pending = 0;
  EFI_TIME Time{};
  const EFI_STATUS Status = platform_.Runtime()->GetWakeupTime(&Enabled, &Pending, &Time);
  out_ << "  GetWakeupTime: " << StatusText(Status);
  if (!EFI_ERROR(Status)) {
    out_ << "  enabled=" << int(Enabled) << " pending=" << int(Pending) << "  " << TimeText(Time);
  }
  out_ << '\n';
}

void Session::SetWakeup(const std::vector<std::string>& Arguments) {
  const BOOLEAN Enable = ParseSwitch(Arguments[0]);
  std::optional<EFI_TIME> Time;
  if (Arguments.size() > 1) {
    Time = ParseTimeArgument(Arguments[1]);
  }
  const EFI_STATUS Status = platform_.Runtime()->SetWakeupTime(Enable, Time ? &*Time : nullptr);
  out_ << "  SetWakeupTime " << Arguments[0] << (Time ? " " + TimeText(*Time) : "") << ": "
       << StatusText(Status) << '\n';
}

void Session::Ticks(const std::string& Count) {
  const UINT32 Ticks = ParseCount(Count);
  // A long wait would take billions of timer reads; let each read stand for more time, so that
  // any wait takes at most about a hundred thousand of them.
  const uint64_t Ideal = uint64_t{Ticks} * 100;
  sim::Machine& Machine = platform_.machine;
  Machine.costs.PmTimerRead = std::max(Machine.costs.PmTimerRead, Ideal / 100'000);
  const uint64_t Start = Machine.clock.Now();
  const EFI_STATUS Status = MetronomeProtocol.WaitForTick(&MetronomeProtocol, Ticks);
  const uint64_t Elapsed = Machine.clock.Now() - Start;
  out_ << "  WaitForTick(" << Ticks << "): " << StatusText(Status) << ", waited " << Elapsed
       << " ns of simulated time (" << Ideal << " ns asked)\n";
}

void Session::Advance(const std::string& Duration) {
  platform_.machine.clock.Advance(ParseDuration(Duration));
  out_ << "  clock now: " << ClockText(platform_.machine.cmos.Time()) << '\n';
}

void Session::Reset(const std::string& Kind) {
  ResetRequest Request = ParseReset(Kind);
  platform_.Runtime()->ResetSystem(Request.Type, EFI_SUCCESS,
                                   Request.Data ? sizeof *Request.Data : 0,
                                   Request.Data ? &*Request.Data : nullptr);
  out_ << "  ResetSystem returned\n";
}

void Session::Registers() {
  sim::CmosClock& Cmos = platform_.machine.cmos;
  out_ << "  clock: century " << Byte(Cmos.Peek(RTC_CENTURY)) << " year "
       << Byte(Cmos.Peek(RTC_YEAR)) << " month " << Byte(Cmos.Peek(RTC_MONTH)) << " day "
       << Byte(Cmos.Peek(RTC_DAY_OF_MONTH)) << " weekday " << Byte(Cmos.Peek(RTC_DAY_OF_WEEK))
       << "  " << Byte(Cmos.Peek(RTC_HOURS)) << ":" << Byte(Cmos.Peek(RTC_MINUTES)) << ":"
       << Byte(Cmos.Peek(RTC_SECONDS)) << '\n';
  out_ << "  alarm: " << Byte(Cmos.Peek(RTC_HOURS_ALARM)) << ":"
       << Byte(Cmos.Peek(RTC_MINUTES_ALARM)) << ":" << Byte(Cmos.Peek(RTC_SECONDS_ALARM))
       << " day field (D) " << Byte(Cmos.Peek(RTC_STATUS_D)) << '\n';
  out_ << "  status A " << Byte(Cmos.Peek(RTC_STATUS_A)) << ", B " << Byte(Cmos.Peek(RTC_STATUS_B))
       << ", C " << Byte(Cmos.Peek(RTC_STATUS_C)) << "; CMOS " << Byte(CMOS_REPAIR_MARKER) << ' '
       << Byte(Cmos.Peek(CMOS_REPAIR_MARKER)) << ", bank 1 " << Byte(CMOS_EXT_SLEEP_FLAGS) << ' '
       << Byte(Cmos.PeekExtended(CMOS_EXT_SLEEP_FLAGS)) << ", " << Byte(CMOS_EXT_HEALTH_MARKER)
       << ' ' << Byte(Cmos.PeekExtended(CMOS_EXT_HEALTH_MARKER)) << '\n';
  const sim::AcpiPm& Acpi = platform_.machine.acpi;
  out_ << "  PM1_STS " << sim::Hex(Acpi.Pm1Status()) << ", PM1_EN " << sim::Hex(Acpi.Pm1Enable())
       << ", PM1_CNT " << sim::Hex(Acpi.Pm1Control()) << ", reset control 0xCF9 "
       << Byte(platform_.machine.reset.Peek()) << '\n';
}

void Session::ReportEffects() {
  // Variables created, changed or deleted by the step.
  const std::vector<sim::Variable>& Now = platform_.firmware.Variables().All();
  for (const sim::Variable& V : Now) {
    auto Old = std::find_if(variables_seen_.begin(), variables_seen_.end(),
                            [&](const sim::Variable& S) { return SameVariable(S, V); });
    if (Old == variables_seen_.end() || Old->Data != V.Data || Old->Attributes != V.Attributes) {
      out_ << "  variable " << Narrow(V.Name) << " (" << sim::GuidText(V.VendorGuid)
           << ", attributes " << sim::Hex(V.Attributes) << ") = " << DataText(V.Data) << '\n';
    }
  }
  for (const sim::Variable& S : variables_seen_) {
    if (std::none_of(Now.begin(), Now.end(),
                     [&](const sim::Variable& V) { return SameVariable(S, V); })) {
      out_ << "  variable " << Narrow(S.Name) << " deleted\n";
    }
  }
  variables_seen_ = Now;

  const std::vector<uint8_t>& Codes = platform_.machine.post.Codes();
  if (Codes.size() > post_codes_seen_) {
    out_ << "  POST codes:";
    for (size_t I = post_codes_seen_; I < Codes.size(); ++I) {
      out_ << ' ' << Byte(Codes[I]);
    }
    out_ << '\n';
    post_codes_seen_ = Codes.size();
  }

  if (options_.Trace) {
    sim::TraceDecoder Decoder({CHIPSET_MMIO_BASE_DEFAULT, ChipsetMmioBase});
    const auto Records = platform_.machine.trace.Records();
    for (size_t I = 0; I < Records.size(); ++I) {
      const std::string Line = Decoder.Line(Records[I]);
      if (I >= trace_seen_) {
        out_ << "    " << Line << '\n';
      }
    }
    const uint64_t Total = platform_.machine.trace.Total();
    if (Total > Records.size() && Total > trace_seen_) {
      out_ << "    ... " << Total - std::max<uint64_t>(Records.size(), trace_seen_)
           << " more accesses counted, not recorded\n";
    }
    trace_seen_ = Total;
  }
}

} // namespace chipset_sim
