// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/fuzz_run.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "board/board_settings.h"
#include "metronome/tick_wait.h"
#include "platform/registers/cmos.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/rtc_registers.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/reset_notification_protocol.h"
#include "reset/capsule_pending.h"
#include "rtc/rtc_variables.h"
#include "sim/firmware/guid.h"
#include "sim/machine/trace_decoder.h"
#include "tests/fuzz/bus_monitor.h"
#include "tests/fuzz/input_text.h"
#include "tests/fuzz/notify_pool.h"
#include "tests/fuzz/reset_notify_model.h"
#include "tests/fuzz/service_rules.h"
#include "tests/support/calendar_time.h"

namespace fuzz {
namespace {

using namespace std::chrono;
using test_support::CalendarTime;

// The longest legitimate call: an update that never ends costs GetTime or GetWakeupTime
// 0xFFFFF re-reads of status A, each up to five accesses (cli, the index port read and write,
// the data port read, sti), plus a few hundred more.
constexpr uint64_t kCallBudget = 5 * 0x100000 + 4096;

constexpr EFI_GUID kForeignGuid = {
    0x3E1C6A0B, 0x58D2, 0x4F71, {0x9A, 0x16, 0x0C, 0x4B, 0xE8, 0x27, 0xD3, 0x95}};

EFI_GUID GuidOf(const SeededVariable& V) {
  switch (V.Guid) {
  case VendorGuid::Own:
    return V.Name == VariableName::CapsuleUpdateData ? CapsuleVariableGuid : RtcVariableGuid;
  case VendorGuid::Rtc:
    return RtcVariableGuid;
  case VendorGuid::Capsule:
    return CapsuleVariableGuid;
  case VendorGuid::Foreign:
    break;
  }
  return kForeignGuid;
}

sim::FaultSubject SubjectOf(FaultTarget Target, sim::Platform& P) {
  switch (Target) {
  case FaultTarget::Any:
    return {};
  case FaultTarget::EfiTime:
    return NameOf(VariableName::EfiTime);
  case FaultTarget::RtcAlarm:
    return NameOf(VariableName::RtcAlarm);
  case FaultTarget::CapsuleUpdateData:
    return NameOf(VariableName::CapsuleUpdateData);
  case FaultTarget::VirtualAddressChangeGroup:
    return EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE;
  case FaultTarget::ResetSystemGroup:
    return EFI_EVENT_GROUP_RESET_SYSTEM;
  case FaultTarget::ExitBootServicesGroup:
    return EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  case FaultTarget::ChipsetWindow:
    return UINT64{sim::kChipsetMmioPhysicalBase};
  case FaultTarget::RuntimeTable:
    return sim::Address(P.firmware.PhysicalRuntimeServices());
  }
  return {};
}

sim::FaultWindow WindowOf(const FirmwareFault& F) {
  switch (F.Span) {
  case FaultSpan::Once:
    return {F.K, 1};
  case FaultSpan::Several:
    return {F.K, 4};
  case FaultSpan::FromThenOn:
    break;
  }
  return {F.K, std::nullopt};
}

void PowerOn(const Input& In, sim::Platform& P) {
  sim::CmosClock& Cmos = P.machine.cmos;
  for (uint8_t Index = 0; Index < In.ClockRegisters.size(); ++Index) {
    Cmos.Poke(Index, In.ClockRegisters[Index]);
  }
  Cmos.Poke(RTC_CENTURY, In.Century);
  Cmos.PokeExtended(CMOS_EXT_HEALTH_MARKER, In.Marker);
  Cmos.PokeExtended(CMOS_EXT_SLEEP_FLAGS, In.SleepFlags);
  Cmos.SetIndexPort(In.NmiMasked ? CMOS_INDEX_NMI_MASK : 0);
  if (In.StatusCodeProtocol) {
    P.firmware.InstallStatusCodeProtocol();
  }
  if (In.SmmBase2Protocol) {
    P.firmware.InstallSmmBase2Protocol(In.InSmram);
  }
  for (const SeededVariable& V : In.Variables) {
    P.firmware.Variables().Put({NameOf(V.Name), GuidOf(V), V.Attributes, V.Data});
  }
  for (const FirmwareFault& F : In.Faults) {
    P.firmware.Faults().Fail(F.Service, F.Status, SubjectOf(F.Target, P), WindowOf(F));
  }
}

// Whether the call log holds a successful ConvertPointer of the pointer that held Physical.
bool Converted(const sim::CallLog& Log, UINT64 Physical) {
  for (const sim::CallRecord& C : Log.Of("ConvertPointer")) {
    if (C.Arguments.size() > 2 && C.Arguments[2] == Physical && C.Result == EFI_SUCCESS) {
      return true;
    }
  }
  return false;
}

// Whether the call was one of Service about Guid that failed.
bool FailedCall(const sim::CallRecord& C, const char* Service, const EFI_GUID& Guid) {
  return C.Service == Service && C.Guid && sim::SameGuid(*C.Guid, Guid) && C.Result &&
         EFI_ERROR(*C.Result);
}

std::string FunctionsText(const std::vector<size_t>& Functions) {
  std::string Text;
  for (size_t F : Functions) {
    Text += (Text.empty() ? "" : " ") + NotifyText(F);
  }
  return "[" + Text + "]";
}

// ResetSystem's arguments as the harness passed them.
struct ResetArguments {
  EFI_RESET_TYPE Type;
  EFI_STATUS Status;
  UINTN DataSize;
  const void* Data;
};

// A SetTime that succeeded, for the GetTime that follows.
struct SetRecord {
  EFI_TIME Time;
  uint64_t At; // virtual time when SetTime was called: the clock may run from any moment of it
};

class Runner {
public:
  Runner(const Input& In, sim::Platform& P) : in_(In), p_(P), monitor_(P.machine, In.Events) {}

  Outcome Go();

private:
  bool Start();
  bool Step(const Call& C);
  EFI_STATUS Invoke(const Call& C);
  // The checks after every call, the entry's included, and those of a service's result.
  void CheckClock(const std::string& Name, bool MustRun);
  void CheckResult(const Call& C, EFI_STATUS Status);
  void CheckReadBack(const EFI_TIME& Got);
  void CheckAlarmReadBack(const EFI_TIME& Got);
  // Whether a fault answered a firmware call of the current call.
  bool MetAFault() { return p_.firmware.Faults().Hits() != fault_hits_at_call_; }
  bool AlarmVariableOutOfSight();
  void CheckLoadedClock();
  void FindResetNotifyProtocol();
  void CheckResetNotifyStatus(const Call& C, EFI_STATUS Status);
  // Why the current ResetSystem runs no notification; null when it runs them all.
  const char* WhyNoNotification(bool BootTime, size_t LogFrom);
  void CheckResetNotifications(const std::string& Name, const char* WhyNone, size_t PostCodesBefore,
                               uint64_t AccessesBefore);
  // Runs Body, turning what stops the platform into the input's end; false when it ended.
  template <typename Body> bool Guarded(const char* What, Body&& Run);
  void Find(std::string Invariant, std::string Detail) {
    out_.Findings.push_back({std::move(Invariant), std::move(Detail)});
  }
  uint8_t StatusB() { return p_.machine.cmos.Peek(RTC_STATUS_B); }

  const Input& in_;
  sim::Platform& p_;
  BusMonitor monitor_;
  Outcome out_;
  std::optional<SetRecord> set_;
  // The time of the last SetWakeupTime that stored its record, for the GetWakeupTimes after it.
  std::optional<EFI_TIME> alarm_;
  uint64_t fault_hits_at_call_ = 0;
  bool halted_before_ = false;
  bool stopped_ = false;
  uint64_t called_at_ = 0; // virtual time when the current call began
  // The Reset Notification protocol as a platform driver found it after the entry; null when
  // the input makes no call of it or the lookup failed.
  EFI_RESET_NOTIFICATION_PROTOCOL* notify_ = nullptr;
  ResetNotifyModel notify_model_;
  // Without its ExitBootServices event or its member of the reset-system group the driver
  // takes itself to be past ExitBootServices from its entry on (tests/faults decides so), and
  // runs no notification.
  bool boot_work_off_ = false;
  std::vector<UINT8> reset_data_;
  ResetArguments reset_{};
};

template <typename Body> bool Runner::Guarded(const char* What, Body&& Run) {
  const std::string Where = std::string(" in ") + What;
  try {
    Run();
    return true;
  } catch (const sim::PlatformStopped& Stop) {
    out_.Ending = std::string(sim::StopKindName(Stop.Kind)) + Where;
    stopped_ = true;
  } catch (const sim::AccessBudgetExceeded& E) {
    Find("access-budget-overrun", E.what() + Where);
  } catch (const sim::StaleRuntimeTable& E) {
    out_.Ending = std::string(E.what()) + Where;
    if (Converted(p_.firmware.Log(), sim::Address(p_.firmware.PhysicalRuntimeServices()))) {
      Find("physical-pointer-after-switch", E.what() + Where);
    } else {
      out_.Ending += " (allowed: the runtime table's conversion failed or never ran)";
    }
  } catch (const sim::StaleWindowAddress& E) {
    out_.Ending = std::string(E.what()) + Where;
    if (Converted(p_.firmware.Log(), sim::kChipsetMmioPhysicalBase)) {
      Find("physical-pointer-after-switch", E.what() + Where);
    } else {
      out_.Ending += " (allowed: the chipset window's conversion failed or never ran)";
    }
  } catch (const sim::FirmwareMisuse& E) {
    Find("firmware-misuse", E.what() + Where);
  } catch (const sim::BusFault& E) {
    Find("bus-fault", E.what() + Where);
  } catch (const std::exception& E) {
    Find("unexpected-exception", E.what() + Where);
  }
  if (out_.Ending.empty()) {
    out_.Ending = "a finding" + Where;
  }
  return false;
}

Outcome Runner::Go() {
  PowerOn(in_, p_);
  p_.machine.SetAccessHook([this](const sim::Access& About, uint64_t) { monitor_.Observe(About); });
  if (!Start()) {
    return out_;
  }
  if (std::ranges::any_of(in_.Calls, [](const Call& C) { return IsResetNotifyCall(C.Kind); })) {
    FindResetNotifyProtocol();
  }
  for (const Call& C : in_.Calls) {
    if (!Step(C)) {
      return out_;
    }
  }
  out_.Ending = "after the last call";
  return out_;
}

bool Runner::Start() {
  halted_before_ = (StatusB() & RTC_STATUS_B_SET) != 0;
  monitor_.BeginCall(true);
  p_.machine.SetAccessBudget(kCallBudget);
  EFI_STATUS Status = EFI_SUCCESS;
  const bool Returned = Guarded("the entry point", [&] { Status = p_.StartDriver(); });
  CheckClock("the entry point", false);
  if (!Returned) {
    return false;
  }
  const std::vector<sim::CallRecord> Installs =
      p_.firmware.Log().Of("InstallMultipleProtocolInterfaces");
  if (Installs.empty() || Installs.back().Result != Status) {
    Find("entry-status", "the entry returned " + StatusText(Status) +
                             ", not the status of the clock protocol's installation");
  }
  CheckLoadedClock();
  for (const sim::CallRecord& C : p_.firmware.Log().Calls()) {
    boot_work_off_ = boot_work_off_ ||
                     FailedCall(C, "CreateEvent", EFI_EVENT_GROUP_EXIT_BOOT_SERVICES) ||
                     FailedCall(C, "CreateEventEx", EFI_EVENT_GROUP_RESET_SYSTEM);
  }
  if (EFI_ERROR(Status)) {
    out_.Ending =
        "the entry failed with " + StatusText(Status) + ": the firmware unloads the image";
    return false;
  }
  return true;
}

bool Runner::Step(const Call& C) {
  const bool Loader =
      C.Kind == CallKind::ExitBootServices || C.Kind == CallKind::SetVirtualAddressMap;
  // The loader calls at TPL_APPLICATION with interrupts enabled; the other callers as the
  // input says.
  const bool BootTime = p_.firmware.Phase() == sim::FirmwarePhase::BootTime;
  p_.machine.cpu.SetInterruptsEnabled(Loader || !C.InterruptsDisabled);
  if (BootTime) {
    p_.firmware.Priority().Set(Loader ? TPL_APPLICATION : C.Tpl);
  }
  const bool InterruptsBefore = p_.machine.cpu.InterruptsEnabled();
  const EFI_TPL TplBefore = p_.firmware.Priority().Current();
  halted_before_ = (StatusB() & RTC_STATUS_B_SET) != 0;
  const size_t PostCodesBefore = p_.machine.post.Codes().size();
  monitor_.BeginCall(false);
  p_.machine.SetAccessBudget(kCallBudget);
  called_at_ = p_.machine.clock.Now();
  fault_hits_at_call_ = p_.firmware.Faults().Hits();
  const size_t LogBefore = p_.firmware.Log().Calls().size();
  const uint64_t AccessesBefore = p_.machine.trace.Total();
  NotifyCalls().clear();

  EFI_STATUS Status = EFI_SUCCESS;
  const std::string Name = CallText(C);
  const bool Returned = Guarded(Name.c_str(), [&] { Status = Invoke(C); });
  // A reset that does not return ran its notifications before it stopped the machine.
  if (C.Kind == CallKind::ResetSystem) {
    if (Returned || stopped_) {
      CheckResetNotifications(Name, WhyNoNotification(BootTime, LogBefore), PostCodesBefore,
                              AccessesBefore);
    }
  } else if (!NotifyCalls().empty()) {
    Find("reset-notify-outside-reset",
         NotifyText(NotifyCalls().front().Function) + " ran in " + Name);
  }
  if (!Returned) {
    if (stopped_ && C.Kind != CallKind::ResetSystem) {
      Find("stopped-outside-reset", out_.Ending);
    }
    CheckClock(Name, false);
    return false;
  }
  if (p_.machine.cpu.InterruptsEnabled() != InterruptsBefore) {
    Find("interrupts-changed",
         Name + " returned with interrupts " + (InterruptsBefore ? "disabled" : "enabled") +
             ", the caller had them " + (InterruptsBefore ? "enabled" : "disabled"));
  }
  if (BootTime && !Loader && p_.firmware.Priority().Current() != TplBefore) {
    Find("tpl-changed", Name + " returned at TPL " +
                            std::to_string(p_.firmware.Priority().Current()) + ", called at " +
                            std::to_string(TplBefore));
  }
  if (C.Kind == CallKind::ResetSystem) {
    const std::vector<uint8_t>& Codes = p_.machine.post.Codes();
    const bool Prepared =
        Codes.size() > PostCodesBefore && Codes.back() == POST_CODE_CAPSULE_SLEEP_READY;
    if (!ResetMayReturn(C, Prepared)) {
      Find("reset-returned", Name + " returned to its caller");
    }
  }
  CheckClock(Name, C.Kind == CallKind::SetTime && Status == EFI_SUCCESS);
  if (!Loader && C.Kind != CallKind::ResetSystem) {
    CheckResult(C, Status);
  }
  return true;
}

EFI_STATUS Runner::Invoke(const Call& C) {
  EFI_RUNTIME_SERVICES* Rt = p_.Runtime();
  EFI_TIME Time = C.Time;
  EFI_TIME_CAPABILITIES Capabilities{};
  BOOLEAN Enabled = 0;
  BOOLEAN Pending = 0;
  switch (C.Kind) {
  case CallKind::GetTime: {
    const EFI_STATUS Status =
        Rt->GetTime(C.NullTime ? nullptr : &Time, C.NullCapabilities ? nullptr : &Capabilities);
    if (Status == EFI_SUCCESS && !C.NullTime) {
      CheckReadBack(Time);
    }
    return Status;
  }
  case CallKind::SetTime:
    return Rt->SetTime(C.NullTime ? nullptr : &Time);
  case CallKind::GetWakeupTime: {
    const EFI_STATUS Status =
        Rt->GetWakeupTime(C.NullEnabled ? nullptr : &Enabled, C.NullPending ? nullptr : &Pending,
                          C.NullTime ? nullptr : &Time);
    if (Status == EFI_SUCCESS) {
      CheckAlarmReadBack(Time);
    }
    return Status;
  }
  case CallKind::SetWakeupTime:
    return Rt->SetWakeupTime(C.Enable, C.NullTime ? nullptr : &Time);
  case CallKind::ExitBootServices:
    if (p_.firmware.Phase() == sim::FirmwarePhase::BootTime) {
      p_.firmware.ExitBootServices();
    }
    return EFI_SUCCESS;
  case CallKind::SetVirtualAddressMap:
    if (p_.firmware.Phase() == sim::FirmwarePhase::AfterExitBootServices) {
      p_.firmware.SetVirtualAddressMap();
    }
    return EFI_SUCCESS;
  case CallKind::WaitForTick:
    // A boot-time service: the firmware core no longer calls it once boot services are gone.
    if (p_.firmware.Phase() != sim::FirmwarePhase::BootTime) {
      return EFI_SUCCESS;
    }
    return MetronomeProtocol.WaitForTick(&MetronomeProtocol, C.Ticks);
  case CallKind::ResetSystem:
    reset_data_ = C.ResetData;
    reset_ = {static_cast<EFI_RESET_TYPE>(C.ResetType), C.ResetStatus, reset_data_.size(),
              C.NullResetData ? nullptr : reset_data_.data()};
    Rt->ResetSystem(reset_.Type, reset_.Status, reset_.DataSize, reset_.Data);
    return EFI_SUCCESS;
  case CallKind::RegisterResetNotify:
  case CallKind::UnregisterResetNotify: {
    if (notify_ == nullptr) {
      return EFI_SUCCESS; // no platform driver found the protocol to call
    }
    const EFI_RESET_SYSTEM Function = C.NullFunction ? nullptr : PoolFunction(C.Function);
    return C.Kind == CallKind::RegisterResetNotify
               ? notify_->RegisterResetNotify(notify_, Function)
               : notify_->UnregisterResetNotify(notify_, Function);
  }
  }
  return EFI_SUCCESS;
}

// A clock halted before the call may stay so (the driver does not start a clock that power-on
// left halted unless it repairs it); one the call halted, or that a successful SetTime set,
// must run.
void Runner::CheckClock(const std::string& Name, bool MustRun) {
  for (const std::string& Change : monitor_.NmiChanges()) {
    Find("nmi-bit-changed", Change + " in " + Name);
  }
  const bool Halted = (StatusB() & RTC_STATUS_B_SET) != 0;
  if (Halted && (!halted_before_ || MustRun)) {
    Find("clock-left-halted", Name + " left status B at " + sim::Hex(StatusB()));
  }
}

void Runner::CheckResult(const Call& C, EFI_STATUS Status) {
  const std::string Name = CallText(C);
  if (!StatusAllowed(C.Kind, Status)) {
    Find("status-not-allowed", Name + " returned " + StatusText(Status));
  }
  if (C.Kind == CallKind::SetTime) {
    const bool Valid = !C.NullTime && ValidClockRecord(C.Time);
    if (Valid == (Status == EFI_INVALID_PARAMETER)) {
      Find("settime-validation", Name + " returned " + StatusText(Status) + " for " +
                                     (Valid ? "a valid record" : "an invalid record"));
    }
    if (Status == EFI_INVALID_PARAMETER && monitor_.TimeRegisterWrites() != 0) {
      Find("refused-settime-wrote-clock",
           Name + " wrote " + std::to_string(monitor_.TimeRegisterWrites()) + " time registers");
    }
    if (Status == EFI_SUCCESS) {
      set_ = SetRecord{C.Time, called_at_};
    } else if (Status != EFI_INVALID_PARAMETER) {
      set_.reset(); // the clock holds the new time, the zone is in doubt
    }
  }
  if (C.Kind == CallKind::SetWakeupTime && Status == EFI_SUCCESS && !C.NullTime) {
    // The record is stored, whatever attributes "RTCALARM" had, unless a fault answered one of
    // the call's variable calls or the variable is out of the caller's sight.
    alarm_.reset();
    if (!MetAFault() && !AlarmVariableOutOfSight()) {
      alarm_ = C.Time;
    }
  }
  if (IsResetNotifyCall(C.Kind)) {
    CheckResetNotifyStatus(C, Status);
  }
  if (C.Kind == CallKind::SetWakeupTime && EFI_ERROR(Status) &&
      monitor_.AlarmRegisterWrites() != 0) {
    Find("refused-setwakeup-wrote-alarm", Name + " returned " + StatusText(Status) + " and wrote " +
                                              std::to_string(monitor_.AlarmRegisterWrites()) +
                                              " alarm registers");
  }
}

// A platform driver finds the protocol once the driver's entry has installed it, and keeps it
// for its calls, those after ExitBootServices included. The lookup may fail only when a fault
// answered it or the protocol's installation.
void Runner::FindResetNotifyProtocol() {
  const uint64_t HitsBefore = p_.firmware.Faults().Hits();
  void* Interface = nullptr;
  const EFI_STATUS Status = p_.firmware.SystemTable()->BootServices->LocateProtocol(
      &EFI_RESET_NOTIFICATION_PROTOCOL_GUID, nullptr, &Interface);
  if (!EFI_ERROR(Status) && Interface != nullptr) {
    notify_ = static_cast<EFI_RESET_NOTIFICATION_PROTOCOL*>(Interface);
    return;
  }
  const std::vector<sim::CallRecord>& Calls = p_.firmware.Log().Calls();
  const bool InstallFailed = std::ranges::any_of(Calls, [](const sim::CallRecord& C) {
    return FailedCall(C, "InstallProtocolInterface", EFI_RESET_NOTIFICATION_PROTOCOL_GUID);
  });
  if (p_.firmware.Faults().Hits() == HitsBefore && !InstallFailed) {
    Find("reset-notify-protocol-missing",
         "LocateProtocol of the Reset Notification protocol after the entry returned " +
             StatusText(Status));
  }
}

void Runner::CheckResetNotifyStatus(const Call& C, EFI_STATUS Status) {
  if (notify_ == nullptr) {
    return;
  }
  const size_t Before = notify_model_.Registered().size();
  const std::optional<size_t> Function =
      C.NullFunction ? std::nullopt : std::optional<size_t>(C.Function);
  const EFI_STATUS Expected = C.Kind == CallKind::RegisterResetNotify
                                  ? notify_model_.Register(Function)
                                  : notify_model_.Unregister(Function);
  if (Status != Expected) {
    Find("reset-notify-status", CallText(C) + " returned " + StatusText(Status) + ", not " +
                                    StatusText(Expected) + ", with " + std::to_string(Before) +
                                    " of " + std::to_string(BOARD_RESET_NOTIFY_CAPACITY) +
                                    " registered");
  }
}

// SMM as the driver learns it during the call: the SMM Base2 protocol's InSmm answered and
// said so; a failed lookup or InSmm counts as outside.
const char* Runner::WhyNoNotification(bool BootTime, size_t LogFrom) {
  if (!BootTime) {
    return "after ExitBootServices";
  }
  if (boot_work_off_) {
    return "without the entry's ExitBootServices or reset-system event";
  }
  const std::vector<sim::CallRecord>& Calls = p_.firmware.Log().Calls();
  const auto InSmm = std::find_if(Calls.begin() + static_cast<std::ptrdiff_t>(LogFrom), Calls.end(),
                                  [](const sim::CallRecord& C) { return C.Service == "InSmm"; });
  if (InSmm != Calls.end() && InSmm->Result == EFI_SUCCESS && in_.InSmram) {
    return "in SMM";
  }
  return nullptr;
}

// Before ExitBootServices and outside SMM a ResetSystem runs each registered function once, in
// the order registered, with the four arguments it received, before its first hook: before it
// writes a POST code or touches the bus. Otherwise it runs none.
void Runner::CheckResetNotifications(const std::string& Name, const char* WhyNone,
                                     size_t PostCodesBefore, uint64_t AccessesBefore) {
  const std::vector<NotifyRecord>& Ran = NotifyCalls();
  std::vector<size_t> Order;
  for (const NotifyRecord& R : Ran) {
    Order.push_back(R.Function);
  }
  if (WhyNone == nullptr && Order != notify_model_.Registered()) {
    Find("reset-notify-order", Name + " ran " + FunctionsText(Order) + " with " +
                                   FunctionsText(notify_model_.Registered()) + " registered");
  } else if (WhyNone != nullptr && !Order.empty()) {
    Find("reset-notify-order", Name + " ran " + FunctionsText(Order) + " " + WhyNone);
  }
  for (const NotifyRecord& R : Ran) {
    if (R.ResetType != reset_.Type || R.ResetStatus != reset_.Status ||
        R.DataSize != reset_.DataSize || R.ResetData != reset_.Data) {
      Find("reset-notify-arguments",
           NotifyText(R.Function) + " got (" + std::to_string(R.ResetType) + ", " +
               sim::Hex(R.ResetStatus) + ", " + std::to_string(R.DataSize) + ", " +
               (R.ResetData == reset_.Data ? "the same ResetData" : "another ResetData") +
               ") from " + Name);
    }
    if (R.PostCodes != PostCodesBefore || R.Accesses != AccessesBefore) {
      Find("reset-notify-after-hook",
           NotifyText(R.Function) + " ran after " + Name + " wrote " +
               std::to_string(R.PostCodes - PostCodesBefore) + " POST codes and made " +
               std::to_string(R.Accesses - AccessesBefore) + " bus accesses");
    }
  }
}

// After the clock check at load the clock holds a valid date and time in 24-hour BCD mode; a
// repair leaves status B as the clock's re-initialisation does, every interrupt, the square
// wave and the daylight-saving adjustment off.
void Runner::CheckLoadedClock() {
  sim::CmosClock& Cmos = p_.machine.cmos;
  const std::optional<sys_seconds> Time = Cmos.Time();
  const uint8_t B = StatusB();
  const bool Bcd24 = (B & (RTC_STATUS_B_DM | RTC_STATUS_B_24HR)) == RTC_STATUS_B_24HR;
  const bool InRange = Time && year_month_day{floor<days>(*Time)}.year() >= year{1998};
  // A stall after the check can carry a clock near the end of the year 9999 into the year
  // 0000 the registers wrap to: the clock's doing, not the check's.
  if (!Bcd24 || (!InRange && !monitor_.CarriedPastYear9999())) {
    std::string Registers;
    for (uint8_t Index : {RTC_SECONDS, RTC_MINUTES, RTC_HOURS, RTC_DAY_OF_MONTH, RTC_MONTH,
                          RTC_YEAR, RTC_CENTURY, RTC_STATUS_B}) {
      Registers += " " + sim::Hex(Cmos.Peek(Index));
    }
    Find("clock-invalid-after-load", "seconds, minutes, hours, day, month, year, century, "
                                     "status B after the entry:" +
                                         Registers);
  }
  constexpr uint8_t kOff =
      RTC_STATUS_B_PIE | RTC_STATUS_B_AIE | RTC_STATUS_B_UIE | RTC_STATUS_B_SQWE | RTC_STATUS_B_DSE;
  if (monitor_.RepairMarked() && (B & kOff) != 0) {
    Find("repair-left-status-b", "the repair at load left status B at " + sim::Hex(B));
  }
}

void Runner::CheckReadBack(const EFI_TIME& Got) {
  // GetTime reads the fields again only when the seconds read lower at the end than at the
  // start; a stall of a minute or more between its reads can leave them no lower and the
  // record torn, as its one re-read allows (tests/rtc: a stall of a minute tears the record).
  if (!set_ || monitor_.LongestStall() >= 60 * sim::kSecond) {
    return;
  }
  const std::optional<sys_seconds> Set = CalendarTime(set_->Time);
  const uint64_t Elapsed = p_.machine.clock.Now() - set_->At;
  const sys_seconds Latest = *Set + seconds{Elapsed / sim::kSecond + 1};
  if (year_month_day{floor<days>(Latest)}.year() > year{9999}) {
    return; // the clock's century register has no digit for the year 10000
  }
  const std::optional<sys_seconds> Read = CalendarTime(Got);
  const bool TimeKept = Read && *Read >= *Set && *Read <= Latest;
  const bool ZoneKept = Got.TimeZone == set_->Time.TimeZone && Got.Daylight == set_->Time.Daylight;
  if (!TimeKept || !ZoneKept) {
    Find("settime-not-read-back",
         "GetTime returned " + TimeText(Got) + " after SetTime of " + TimeText(set_->Time) + ", " +
             std::to_string(Elapsed / sim::kMicrosecond) + " us after that call began");
  }
}

// A boot-service "RTCALARM" at run time can be neither seen, deleted nor overwritten.
bool Runner::AlarmVariableOutOfSight() {
  const sim::Variable* Alarm =
      p_.firmware.Variables().Find(NameOf(VariableName::RtcAlarm), RtcVariableGuid);
  return Alarm != nullptr && p_.firmware.Phase() != sim::FirmwarePhase::BootTime &&
         (Alarm->Attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0;
}

// GetWakeupTime reports the year, day, time zone and daylight flags of the alarm set last.
void Runner::CheckAlarmReadBack(const EFI_TIME& Got) {
  if (MetAFault()) {
    // A failed read may have stood for a missing record, and the defaults stored in its place.
    alarm_.reset();
    return;
  }
  if (!alarm_) {
    return;
  }
  if (Got.Year != alarm_->Year || Got.Day != alarm_->Day || Got.TimeZone != alarm_->TimeZone ||
      Got.Daylight != alarm_->Daylight) {
    Find("setwakeup-not-read-back", "GetWakeupTime returned " + TimeText(Got) +
                                        " after SetWakeupTime of " + TimeText(*alarm_));
  }
}

} // namespace

sim::FirmwareOptions OptionsFor(const Input& In) {
  sim::FirmwareOptions Options;
  Options.ChipsetWindowIsRuntimeMmio = In.WindowIsRuntimeMmio;
  return Options;
}

Outcome Run(const Input& In, sim::Platform& P) {
  return Runner(In, P).Go();
}

std::string Describe(const Outcome& Result) {
  std::string Text;
  for (const Finding& F : Result.Findings) {
    Text += "finding " + F.Invariant + ": " + F.Detail + "\n";
  }
  Text += "ended: " + Result.Ending + "\n";
  return Text;
}

} // namespace fuzz
