// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/input_text.h"

#include <sstream>

#include "sim/machine/trace_decoder.h"
#include "tests/fuzz/bus_monitor.h"
#include "tools/chipset_sim/variable_text.h"

namespace fuzz {
namespace {

// Turns a decoded input into text, so that a finding can be read without the fuzzer's raw bytes.
// Describe writes the starting state of the clock and firmware first, then the seeded variables,
// faults, bus events and calls, each group in the order the input holds it. It takes its wording
// from the small name functions and each call's line from CallText. Nothing here runs the input or
// keeps state between calls.
const char* TargetName(FaultTarget Target) {
  switch (Target) {
  case FaultTarget::Any:
    return "any subject";
  case FaultTarget::EfiTime:
    return "\"EfiTime\"";
  case FaultTarget::RtcAlarm:
    return "\"RTCALARM\"";
  case FaultTarget::CapsuleUpdateData:
    return "\"CapsuleUpdateData\"";
  case FaultTarget::VirtualAddressChangeGroup:
    return "the virtual-address-change group";
  case FaultTarget::ResetSystemGroup:
    return "the reset-system group";
  case FaultTarget::ExitBootServicesGroup:
    return "the ExitBootServices group";
  case FaultTarget::ChipsetWindow:
    return "the chipset window";
  case FaultTarget::RuntimeTable:
    return "the runtime services table";
  }
  return "?";
}

// The last enumerator leaves the switch and shares the final return, so a value outside the
// enumeration would also read "from then on". The 4 is fixed text, not taken from a constant.
const char* SpanName(FaultSpan Span) {
  switch (Span) {
  case FaultSpan::Once:
    return "once";
  case FaultSpan::Several:
    return "4 times";
  case FaultSpan::FromThenOn:
    break;
  }
  return "from then on";
}

// The stall kinds share one phrase because Describe appends the length in microseconds whatever
// the kind, as in "stall of 250 us".
const char* EventName(BusEventKind Kind) {
  switch (Kind) {
  case BusEventKind::StallMicroseconds:
  case BusEventKind::StallSeconds:
  case BusEventKind::StallDays:
    return "stall of";
  case BusEventKind::UpdateBegins:
    return "the clock's update begins";
  case BusEventKind::UpdateEnds:
    return "the clock's update ends";
  case BusEventKind::UpdateHeld:
    return "the clock's update is held";
  case BusEventKind::UpdateReleased:
    break;
  }
  return "the clock's update ends again";
}

const char* GuidText(VendorGuid Guid) {
  switch (Guid) {
  case VendorGuid::Own:
    return "its own GUID";
  case VendorGuid::Rtc:
    return "the clock's GUID";
  case VendorGuid::Capsule:
    return "the capsule GUID";
  case VendorGuid::Foreign:
    break;
  }
  return "a foreign GUID";
}

std::string BytesText(const std::vector<UINT8>& Bytes) {
  std::string Text;
  for (UINT8 B : Bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    // High digit first, with leading zeros kept, so that two characters are always one byte: 0x1F,
    // 0x02 gives "1f02".
    Text += Digits[B >> 4];
    Text += Digits[B & 15];
  }
  // A dash keeps an empty value visible in the line; it can't be mistaken for a digit.
  return Text.empty() ? "-" : Text;
}

std::string Flag(const char* Name, bool Null) {
  return Null ? std::string("null ") + Name : Name;
}

} // namespace

std::string NotifyText(size_t Function) {
  return "notify#" + std::to_string(Function);
}

// The cases that break get the interrupt flag and task priority appended at the end;
// ExitBootServices and SetVirtualAddressMap return early and show neither.
std::string CallText(const Call& C) {
  std::ostringstream Out;
  switch (C.Kind) {
  case CallKind::GetTime:
    Out << "GetTime(" << Flag("Time", C.NullTime) << ", "
        << Flag("Capabilities", C.NullCapabilities) << ")";
    break;
  case CallKind::SetTime:
    Out << "SetTime(" << (C.NullTime ? "null" : TimeText(C.Time)) << ")";
    break;
  case CallKind::GetWakeupTime:
    Out << "GetWakeupTime(" << Flag("Enabled", C.NullEnabled) << ", "
        << Flag("Pending", C.NullPending) << ", " << Flag("Time", C.NullTime) << ")";
    break;
  case CallKind::SetWakeupTime:
    // Widened to unsigned because a stream writes a byte-sized value as a character, not as a
    // number.
    Out << "SetWakeupTime(" << unsigned{C.Enable} << ", "
        << (C.NullTime ? "null" : TimeText(C.Time)) << ")";
    break;
  case CallKind::ExitBootServices:
    return "ExitBootServices";
  case CallKind::SetVirtualAddressMap:
    return "SetVirtualAddressMap";
  case CallKind::WaitForTick:
    Out << "WaitForTick(" << C.Ticks << ")";
    break;
  case CallKind::ResetSystem:
    // The size is that of the stored data even when the pointer is passed as null, so 16 bytes
    // with a null pointer read "16, null".
    Out << "ResetSystem(" << C.ResetType << ", " << sim::Hex(C.ResetStatus) << ", "
        << C.ResetData.size() << ", " << (C.NullResetData ? "null" : BytesText(C.ResetData)) << ")";
    break;
  case CallKind::RegisterResetNotify:
  case CallKind::UnregisterResetNotify:
    Out << (C.Kind == CallKind::RegisterResetNotify ? "Register" : "Unregister") << "ResetNotify("
        << (C.NullFunction ? "null" : NotifyText(C.Function)) << ")";
    break;
  }
  // The input stores the flag inverted: interrupts disabled prints IF=0.
  Out << " IF=" << !C.InterruptsDisabled << " TPL=" << C.Tpl;
  return Out.str();
}

// Every item ends in a newline, the last one included: the fuzz target prints the outcome's text
// straight after this one, with no separator.
std::string Describe(const Input& In) {
  std::ostringstream Out;
  Out << "clock registers 0x00-0x0D:";
  for (uint8_t R : In.ClockRegisters) {
    Out << ' ' << sim::Hex(R);
  }
  Out << "\ncentury " << sim::Hex(In.Century) << ", extended 0x9F " << sim::Hex(In.Marker)
      << ", extended 0x84 " << sim::Hex(In.SleepFlags) << ", NMI bit "
      << (In.NmiMasked ? "set" : "clear") << "\nwindow "
      << (In.WindowIsRuntimeMmio ? "is" : "is not") << " runtime MMIO; status-code protocol "
      << (In.StatusCodeProtocol ? "present" : "absent") << "; SMM Base2 "
      << (In.SmmBase2Protocol ? (In.InSmram ? "present, in SMRAM" : "present, not in SMRAM")
                              : "absent")
      << "\n";
  for (const SeededVariable& V : In.Variables) {
    Out << "variable " << chipset_sim::NameText(NameOf(V.Name)) << " under " << GuidText(V.Guid)
        << ", attributes " << sim::Hex(V.Attributes) << ", " << V.Data.size() << " bytes "
        << BytesText(V.Data) << "\n";
  }
  for (const FirmwareFault& F : In.Faults) {
    Out << "fault: " << sim::FirmwareServiceName(F.Service) << " about " << TargetName(F.Target)
        << " returns " << StatusText(F.Status) << " from call " << F.K << ", " << SpanName(F.Span)
        << "\n";
  }
  for (const BusEvent& E : In.Events) {
    Out << "before access " << E.Before << ": " << EventName(E.Kind);
    // Only an event that stalls has a length here; the division drops any part below a
    // microsecond.
    if (const uint64_t Stall = StallOf(E); Stall != 0) {
      Out << ' ' << Stall / sim::kMicrosecond << " us";
    } else if (E.Kind == BusEventKind::UpdateHeld) {
      // Prints the reduced length, from 0 to kLongestUpdateHold, and not the raw Amount: an Amount
      // of kLongestUpdateHold + 1 reads as 0 accesses.
      Out << " for " << E.Amount % (kLongestUpdateHold + 1) << " accesses";
    }
    Out << "\n";
  }
  for (size_t I = 0; I < In.Calls.size(); ++I) {
    Out << "call " << I + 1 << ": " << CallText(In.Calls[I]) << "\n";
  }
  return Out.str();
}

} // namespace fuzz
