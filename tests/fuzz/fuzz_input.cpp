// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/fuzz_input.h"

#include <algorithm>
#include <cstring>

#include "reset/capsule_pending.h"
#include "reset/reset_system.h"
#include "rtc/rtc_variables.h"
#include "tests/fuzz/notify_pool.h"

namespace fuzz {
namespace {

// Reads the input front to back; past the end every byte is 0.
class Reader {
public:
  explicit Reader(std::span<const uint8_t> Bytes) : bytes_(Bytes) {}

  bool AtEnd() const { return next_ >= bytes_.size(); }
  uint8_t U8() { return next_ < bytes_.size() ? bytes_[next_++] : (next_++, uint8_t{0}); }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
  uint64_t U64() { return U32() | static_cast<uint64_t>(U32()) << 32; }
  std::vector<uint8_t> Bytes(size_t Count) {
    std::vector<uint8_t> Out(Count);
    std::ranges::generate(Out, [this] { return U8(); });
    return Out;
  }
  EFI_TIME Time() {
    EFI_TIME T;
    const std::vector<uint8_t> Raw = Bytes(sizeof T);
    std::memcpy(&T, Raw.data(), sizeof T);
    return T;
  }

private:
  std::span<const uint8_t> bytes_;
  size_t next_ = 0;
};

// A fault picks its status by remainder, so position and length are both part of the format: with
// 12 entries, byte 13 selects entry 1, EFI_UNSUPPORTED. Even an entry appended at the end changes
// what some bytes select.
constexpr EFI_STATUS kFaultStatuses[] = {
    EFI_INVALID_PARAMETER, EFI_UNSUPPORTED,      EFI_BUFFER_TOO_SMALL, EFI_NOT_FOUND,
    EFI_DEVICE_ERROR,      EFI_OUT_OF_RESOURCES, EFI_WRITE_PROTECTED,  EFI_SECURITY_VIOLATION,
    EFI_NOT_READY,         EFI_ACCESS_DENIED,    EFI_ALREADY_STARTED,  EFI_ABORTED,
};

constexpr sim::FirmwareService kServices[] = {
    sim::FirmwareService::CreateEvent,
    sim::FirmwareService::CreateEventEx,
    sim::FirmwareService::SignalEvent,
    sim::FirmwareService::CloseEvent,
    sim::FirmwareService::InstallProtocolInterface,
    sim::FirmwareService::InstallMultipleProtocolInterfaces,
    sim::FirmwareService::LocateProtocol,
    sim::FirmwareService::HandleProtocol,
    sim::FirmwareService::InSmm,
    sim::FirmwareService::GetVariable,
    sim::FirmwareService::SetVariable,
    sim::FirmwareService::GetNextVariableName,
    sim::FirmwareService::ConvertPointer,
    sim::FirmwareService::UninstallProtocolInterface,
    sim::FirmwareService::CalculateCrc32,
};

// Indexed by two bits of a call's flags, so it must keep four entries.
constexpr EFI_TPL kTpls[] = {TPL_APPLICATION, TPL_CALLBACK, TPL_NOTIFY, TPL_HIGH_LEVEL};

// Last must be the highest enumerator and the values must run from 0 without gaps. With StallDays
// (6) as Last, byte 9 gives 9 % 7 = 2, UpdateBegins.
template <typename Enum> Enum Pick(uint8_t Byte, Enum Last) {
  return static_cast<Enum>(Byte % (static_cast<unsigned>(Last) + 1));
}

SeededVariable DecodeVariable(Reader& In) {
  // Bits 0-1 pick the name and bits 2-3 the GUID, independently: 0x06 stores CapsuleUpdateData
  // under the Rtc GUID. The upper four bits are ignored.
  const uint8_t Selector = In.U8();
  SeededVariable V;
  V.Name = static_cast<VariableName>(Selector & 3);
  V.Guid = static_cast<VendorGuid>((Selector >> 2) & 3);
  V.Attributes = In.U32();
  V.Data = In.Bytes(In.U8());
  return V;
}

// The subjects each service's calls can be about, Any first.
std::span<const FaultTarget> TargetsOf(sim::FirmwareService Service) {
  using enum FaultTarget;
  // The arrays are static because the returned span only points at them and outlives the call.
  static constexpr FaultTarget kAny[] = {Any};
  static constexpr FaultTarget kGetVariable[] = {Any, EfiTime, RtcAlarm, CapsuleUpdateData};
  static constexpr FaultTarget kSetVariable[] = {Any, EfiTime, RtcAlarm};
  static constexpr FaultTarget kCreateEventEx[] = {Any, VirtualAddressChangeGroup,
                                                   ResetSystemGroup};
  static constexpr FaultTarget kCreateEvent[] = {Any, ExitBootServicesGroup};
  static constexpr FaultTarget kResetEvent[] = {Any, ResetSystemGroup};
  static constexpr FaultTarget kConvertPointer[] = {Any, ChipsetWindow, RuntimeTable};
  switch (Service) {
  case sim::FirmwareService::GetVariable:
    return kGetVariable;
  case sim::FirmwareService::SetVariable:
    return kSetVariable;
  case sim::FirmwareService::CreateEventEx:
    return kCreateEventEx;
  case sim::FirmwareService::CreateEvent:
    return kCreateEvent;
  case sim::FirmwareService::SignalEvent:
  case sim::FirmwareService::CloseEvent:
    return kResetEvent;
  case sim::FirmwareService::ConvertPointer:
    return kConvertPointer;
  default:
    return kAny;
  }
}

FirmwareFault DecodeFault(Reader& In) {
  FirmwareFault F;
  // The service is drawn first because it decides which targets the next byte chooses from, and
  // how many.
  F.Service = kServices[In.U8() % std::size(kServices)];
  const std::span<const FaultTarget> Targets = TargetsOf(F.Service);
  F.Target = Targets[In.U8() % Targets.size()];
  F.Status = kFaultStatuses[In.U8() % std::size(kFaultStatuses)];
  const uint8_t When = In.U8();
  // The low six bits give K from 1 to 64, and the top two the span: 0x83 hits from the 4th call
  // on. The fourth span value, 3, has no enumerator and is capped to FromThenOn.
  F.K = (When & 0x3F) + 1u;
  F.Span = std::min(static_cast<FaultSpan>(When >> 6), FaultSpan::FromThenOn);
  return F;
}

BusEvent DecodeEvent(Reader& In) {
  BusEvent E;
  E.Before = In.U16();
  E.Kind = Pick(In.U8(), BusEventKind::StallDays);
  // Read for every kind, even those that make no use of it, so an event takes five bytes whatever
  // its kind.
  E.Amount = In.U16();
  return E;
}

Call DecodeCall(Reader& In) {
  Call C;
  C.Kind = Pick(In.U8(), CallKind::UnregisterResetNotify);
  const uint8_t Flags = In.U8();
  C.InterruptsDisabled = (Flags & 0x08) != 0;
  C.Tpl = kTpls[(Flags >> 4) & 3];
  switch (C.Kind) {
  case CallKind::GetTime:
    C.NullTime = (Flags & 0x01) != 0;
    C.NullCapabilities = (Flags & 0x02) != 0;
    break;
  case CallKind::SetTime:
    C.NullTime = (Flags & 0x01) != 0;
    C.Time = In.Time();
    break;
  case CallKind::GetWakeupTime:
    C.NullTime = (Flags & 0x01) != 0;
    C.NullEnabled = (Flags & 0x02) != 0;
    C.NullPending = (Flags & 0x04) != 0;
    break;
  case CallKind::SetWakeupTime:
    C.NullTime = (Flags & 0x01) != 0;
    C.Enable = In.U8();
    C.Time = In.Time();
    break;
  case CallKind::WaitForTick:
    C.Ticks = In.U8();
    break;
  case CallKind::ResetSystem: {
    C.NullResetData = (Flags & 0x01) != 0;
    C.ResetType = In.U32();
    C.ResetStatus = In.U64();
    C.ResetData = In.Bytes(In.U8());
    // The platform's own reset is hard to guess byte by byte, so one flag writes its GUID.
    if ((Flags & 0x02) != 0 && !C.ResetData.empty()) {
      std::memcpy(C.ResetData.data(), &PlatformResetGuid,
                  std::min(C.ResetData.size(), sizeof PlatformResetGuid));
    }
    break;
  }
  case CallKind::RegisterResetNotify:
  case CallKind::UnregisterResetNotify:
    C.NullFunction = (Flags & 0x01) != 0;
    C.Function = In.U16() % kNotifyPoolSize;
    break;
  case CallKind::ExitBootServices:
  case CallKind::SetVirtualAddressMap:
    break;
  }
  return C;
}

} // namespace

std::u16string NameOf(VariableName Name) {
  switch (Name) {
  case VariableName::EfiTime:
    return EfiTimeVariableName;
  case VariableName::RtcAlarm:
    return RtcAlarmVariableName;
  case VariableName::CapsuleUpdateData:
    return CapsuleVariableName;
  case VariableName::Other:
    break;
  }
  return u"EfiTimeZone";
}

std::span<const EFI_STATUS> FaultStatuses() {
  return kFaultStatuses;
}

Input Decode(std::span<const uint8_t> Bytes) {
  Reader In(Bytes);
  Input Out;
  const uint8_t Flags = In.U8();
  Out.NmiMasked = (Flags & 0x01) != 0;
  Out.WindowIsRuntimeMmio = (Flags & 0x02) == 0;
  Out.StatusCodeProtocol = (Flags & 0x04) != 0;
  Out.SmmBase2Protocol = (Flags & 0x08) != 0;
  Out.InSmram = (Flags & 0x10) != 0;
  const bool CallsToTheEnd = (Flags & 0x20) != 0;
  for (uint8_t& Register : Out.ClockRegisters) {
    Register = In.U8();
  }
  Out.Century = In.U8();
  Out.Marker = In.U8();
  Out.SleepFlags = In.U8();
  const uint8_t Counts1 = In.U8();
  const uint8_t Counts2 = In.U8();
  const size_t Variables = Counts1 & kMaxVariables;
  const size_t Faults = (Counts1 >> 4) & kMaxFaults;
  const size_t Events = Counts2 & kMaxEvents;
  const size_t Calls = std::min<size_t>(Counts2 >> 4, kMaxCalls);

  for (size_t I = 0; I < Variables; ++I) {
    Out.Variables.push_back(DecodeVariable(In));
  }
  for (size_t I = 0; I < Faults; ++I) {
    Out.Faults.push_back(DecodeFault(In));
  }
  for (size_t I = 0; I < Events; ++I) {
    Out.Events.push_back(DecodeEvent(In));
  }
  std::ranges::stable_sort(Out.Events, {}, &BusEvent::Before);
  if (CallsToTheEnd) {
    while (!In.AtEnd() && Out.Calls.size() < kMaxCallsToTheEnd) {
      Out.Calls.push_back(DecodeCall(In));
    }
  } else {
    for (size_t I = 0; I < Calls; ++I) {
      Out.Calls.push_back(DecodeCall(In));
    }
  }
  return Out;
}

} // namespace fuzz
