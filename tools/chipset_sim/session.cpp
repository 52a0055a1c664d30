#include "tools/chipset_sim/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <stdexcept>

#include "driver/driver_state.h"
#include "metronome/metronome_protocol.h"
#include "platform/chipset_io.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "reset/capsule_pending.h"
#include "reset/reset_system.h"
#include "sim/firmware/guid.h"
#include "sim/machine/trace_decoder.h"
#include "tools/chipset_sim/status_text.h"
#include "tools/chipset_sim/time_text.h"

namespace chipset_sim {
namespace {

constexpr uint8_t ToBcd(unsigned Value) {
  return Value > 99 ? 0xFF : static_cast<uint8_t>((Value / 10) << 4 | (Value % 10));
}

std::string Byte(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "0x%02X", Value & 0xFF);
  return Text;
}

std::string Narrow(const std::u16string& Name) { return {Name.begin(), Name.end()}; }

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

// "5s", "10ms", "2h" as virtual nanoseconds.
uint64_t ParseDuration(const std::string& Text) {
  static const std::regex Form(R"((\d+)(ns|us|ms|s|min|h))");
  std::smatch Match;
  if (!std::regex_match(Text, Match, Form)) {
    throw std::invalid_argument("not a duration: " + Text);
  }
  const uint64_t Count = std::stoull(Match[1]);
  const std::string Unit = Match[2];
  const uint64_t Scale = Unit == "ns"   ? 1
                         : Unit == "us" ? sim::kMicrosecond
                         : Unit == "ms" ? sim::kMillisecond
                         : Unit == "s"  ? sim::kSecond
                         : Unit == "min" ? 60 * sim::kSecond
                                         : 3600 * sim::kSecond;
  return Count * Scale;
}

} // namespace

Session::Session(const SessionOptions& Options, std::ostream& Out)
    : options_(Options), out_(Out) {
  if (options_.Clock) {
    // Written as raw BCD in 24-hour mode, unchecked: an invalid date is the point of the
    // option, so that the driver's repair at load can be watched.
    const std::optional<EFI_TIME> Time = ParseTime(*options_.Clock);
    if (!Time) {
      throw std::invalid_argument("--clock: not a time record: " + *options_.Clock);
    }
    sim::CmosClock& Cmos = platform_.machine.cmos;
    Cmos.Poke(RTC_SECONDS, ToBcd(Time->Second));
    Cmos.Poke(RTC_MINUTES, ToBcd(Time->Minute));
    Cmos.Poke(RTC_HOURS, ToBcd(Time->Hour));
    Cmos.Poke(RTC_DAY_OF_MONTH, ToBcd(Time->Day));
    Cmos.Poke(RTC_MONTH, ToBcd(Time->Month));
    Cmos.Poke(RTC_YEAR, ToBcd(Time->Year % 100));
    Cmos.Poke(RTC_CENTURY, ToBcd(Time->Year / 100));
  }
  if (options_.Vars) {
    platform_.firmware.Variables().Load(*options_.Vars);
  }
  if (options_.Capsule) {
    platform_.firmware.Variables().Put({u"CapsuleUpdateData", CapsuleVariableGuid,
                                        EFI_VARIABLE_NON_VOLATILE |
                                            EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                            EFI_VARIABLE_RUNTIME_ACCESS,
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
      out_ << "  " << Call.Service << " " << (Call.Guid ? sim::GuidText(*Call.Guid) : "")
           << " -> " << (Call.Result ? StatusText(*Call.Result) : "") << '\n';
    }
  }
  const std::optional<std::chrono::sys_seconds> After = platform_.machine.cmos.Time();
  if (platform_.machine.cmos.Peek(CMOS_REPAIR_MARKER) == CMOS_REPAIR_MARK) {
    out_ << "  the clock check repaired the clock (CMOS byte 0x50 = 0xEE)\n";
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
    out_ << "  " << TimeText(Time) << "  (resolution " << Capabilities.Resolution
         << ", accuracy " << Capabilities.Accuracy << ")";
  }
  out_ << '\n';
}

void Session::SetTime(const std::string& Text) {
  std::optional<EFI_TIME> Time = ParseTime(Text);
  if (!Time) {
    throw std::invalid_argument("settime: not a time record: " + Text);
  }
  out_ << "  SetTime " << TimeText(*Time) << ": " << StatusText(platform_.Runtime()->SetTime(&*Time))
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
  if (Arguments[0] != "on" && Arguments[0] != "off") {
    throw std::invalid_argument("setwakeup: on or off, not " + Arguments[0]);
  }
  const BOOLEAN Enable = Arguments[0] == "on";
  std::optional<EFI_TIME> Time;
  if (Arguments.size() > 1) {
    Time = ParseTime(Arguments[1]);
  }
  const EFI_STATUS Status =
      platform_.Runtime()->SetWakeupTime(Enable, Time ? &*Time : nullptr);
  out_ << "  SetWakeupTime " << Arguments[0] << (Time ? " " + TimeText(*Time) : "") << ": "
       << StatusText(Status) << '\n';
}

void Session::Ticks(const std::string& Count) {
  const UINT32 Ticks = static_cast<UINT32>(std::stoul(Count, nullptr, 0));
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
  EFI_RESET_TYPE Type;
  EFI_GUID Guid = PlatformResetGuid;
  UINTN DataSize = 0;
  void* Data = nullptr;
  if (Kind == "cold") {
    Type = EfiResetCold;
  } else if (Kind == "warm") {
    Type = EfiResetWarm;
  } else if (Kind == "shutdown") {
    Type = EfiResetShutdown;
  } else if (Kind.starts_with("platform")) {
    Type = EfiResetPlatformSpecific;
    if (Kind.size() > 9 && !(Kind[8] == '=' && sim::ParseGuid(Kind.substr(9), Guid))) {
      throw std::invalid_argument("reset: not a GUID: " + Kind.substr(9));
    }
    DataSize = sizeof Guid;
    Data = &Guid;
  } else {
    Type = static_cast<EFI_RESET_TYPE>(std::stoul(Kind, nullptr, 0));
  }
  platform_.Runtime()->ResetSystem(Type, EFI_SUCCESS, DataSize, Data);
  out_ << "  ResetSystem returned\n";
}

void Session::Registers() {
  sim::CmosClock& Cmos = platform_.machine.cmos;
  out_ << "  clock: century " << Byte(Cmos.Peek(RTC_CENTURY)) << " year " << Byte(Cmos.Peek(RTC_YEAR))
       << " month " << Byte(Cmos.Peek(RTC_MONTH)) << " day " << Byte(Cmos.Peek(RTC_DAY_OF_MONTH))
       << " weekday " << Byte(Cmos.Peek(RTC_DAY_OF_WEEK)) << "  " << Byte(Cmos.Peek(RTC_HOURS))
       << ":" << Byte(Cmos.Peek(RTC_MINUTES)) << ":" << Byte(Cmos.Peek(RTC_SECONDS)) << '\n';
  out_ << "  alarm: " << Byte(Cmos.Peek(RTC_HOURS_ALARM)) << ":"
       << Byte(Cmos.Peek(RTC_MINUTES_ALARM)) << ":" << Byte(Cmos.Peek(RTC_SECONDS_ALARM))
       << " day field (D) " << Byte(Cmos.Peek(RTC_STATUS_D)) << '\n';
  out_ << "  status A " << Byte(Cmos.Peek(RTC_STATUS_A)) << ", B " << Byte(Cmos.Peek(RTC_STATUS_B))
       << ", C " << Byte(Cmos.Peek(RTC_STATUS_C)) << "; CMOS 0x50 " << Byte(Cmos.Peek(CMOS_REPAIR_MARKER))
       << ", bank 1 0x84 " << Byte(Cmos.PeekExtended(CMOS_EXT_SLEEP_FLAGS)) << ", 0x9F "
       << Byte(Cmos.PeekExtended(CMOS_EXT_HEALTH_MARKER)) << '\n';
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
