// SPDX-License-Identifier: BSD-2-Clause-Patent
// One fuzz input, decoded: the platform at power-on, the firmware's faults, the bus events and
// the calls to make. The byte layout is documented in tests/fuzz/README.md and is stable:
// a corpus file keeps its meaning for as long as the README's layout does. Every byte string
// decodes; bytes missing at the end read as 0, bytes left over are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_time.h"
#include "sim/firmware/fault_injection.h"

namespace fuzz {

// Which of the three variables the driver reads a seeded variable stands in for, and under
// which vendor GUID it is stored.
enum class VariableName : uint8_t { EfiTime, RtcAlarm, CapsuleUpdateData, Other };
enum class VendorGuid : uint8_t { Own, Rtc, Capsule, Foreign };

struct SeededVariable {
  VariableName Name;
  VendorGuid Guid;
  UINT32 Attributes;
  std::vector<UINT8> Data;
};

// The name as the driver spells it, and as the findings show it: "EfiTime", "RTCALARM",
// "CapsuleUpdateData"; Other is "EfiTimeZone", a name the driver never asks for.
std::u16string NameOf(VariableName Name);

// Which calls of the service the fault hits: only the K-th, the K-th and the three after it,
// or every call from the K-th on.
enum class FaultSpan : uint8_t { Once, Several, FromThenOn };

// The subject a fault is about; Any matches every call of the service. Decode gives a fault
// only a subject its service has.
enum class FaultTarget : uint8_t {
  Any,
  EfiTime,                   // GetVariable, SetVariable
  RtcAlarm,                  // GetVariable, SetVariable
  CapsuleUpdateData,         // GetVariable
  VirtualAddressChangeGroup, // CreateEventEx
  ResetSystemGroup,          // CreateEventEx, SignalEvent, CloseEvent
  ExitBootServicesGroup,     // CreateEvent
  ChipsetWindow,             // ConvertPointer
  RuntimeTable,              // ConvertPointer
};

struct FirmwareFault {
  sim::FirmwareService Service;
  FaultTarget Target;
  EFI_STATUS Status;
  uint32_t K; // from 1
  FaultSpan Span;
};

// Something the platform does just before the bus access number Before (from 0, counted from
// power-on): the processor stalls (an SMI, say), the clock's update cycle begins or ends right
// then, or its update stops ending for Amount % 4096 accesses (or until an UpdateReleased).
// A hold never lasts to the driver's bound of the update wait, 0xFFFFF re-reads: that path
// costs millions of accesses, and the clock tests cover it; the fuzzer keeps to inputs that
// run in well under a millisecond.
// Stalls in seconds stay below 256 s and longer ones are of 3 days and more. The clock updates
// second by second through a stall of up to a minute and jumps through a longer one, with the
// flags of the updates on the way; registers that hold no valid time step second by second
// until they carry into one, which for a bad year takes a year of updates, so a stall of days
// is skipped while the clock holds no valid time.
enum class BusEventKind : uint8_t {
  StallMicroseconds, // Amount us
  StallSeconds,      // Amount % 256 s
  UpdateBegins,
  UpdateEnds,
  UpdateHeld,
  UpdateReleased,
  StallDays, // Amount % 4096 + 3 days, skipped while the clock holds no valid time
};

struct BusEvent {
  uint32_t Before;
  BusEventKind Kind;
  uint16_t Amount; // of the stalls, and how long an update that stops ending holds
};

enum class CallKind : uint8_t {
  GetTime,
  SetTime,
  GetWakeupTime,
  SetWakeupTime,
  ExitBootServices,
  SetVirtualAddressMap,
  WaitForTick,
  ResetSystem,
  RegisterResetNotify,
  UnregisterResetNotify,
};

// Whether the call goes to the Reset Notification protocol.
inline bool IsResetNotifyCall(CallKind Kind) {
  return Kind == CallKind::RegisterResetNotify || Kind == CallKind::UnregisterResetNotify;
}

// One call and its arguments. A pointer argument is passed as null when its Null* flag is set.
struct Call {
  CallKind Kind;
  bool InterruptsDisabled = false; // the caller's interrupt flag
  EFI_TPL Tpl = TPL_APPLICATION;   // the caller's TPL, at boot time
  bool NullTime = false;
  bool NullCapabilities = false; // GetTime
  bool NullEnabled = false;      // GetWakeupTime
  bool NullPending = false;      // GetWakeupTime
  BOOLEAN Enable = 0;            // SetWakeupTime
  EFI_TIME Time{};               // SetTime, SetWakeupTime
  UINT32 Ticks = 0;              // WaitForTick, small counts: 0 to 255
  UINT32 ResetType = 0;
  EFI_STATUS ResetStatus = 0;
  bool NullResetData = false;
  std::vector<UINT8> ResetData; // DataSize is its size
  bool NullFunction = false;    // RegisterResetNotify, UnregisterResetNotify
  size_t Function = 0;          // the same: the pool's function, below kNotifyPoolSize
};

struct Input {
  // Power-on state.
  std::array<uint8_t, 14> ClockRegisters{}; // 0x00-0x0D
  uint8_t Century = 0;                      // 0x32
  uint8_t Marker = 0;                       // extended byte 0x9F
  uint8_t SleepFlags = 0;                   // extended byte 0x84
  bool NmiMasked = false;                   // bit 7 of port 0x70 as firmware left it
  bool WindowIsRuntimeMmio = true;
  bool StatusCodeProtocol = false;
  bool SmmBase2Protocol = false;
  bool InSmram = false;

  std::vector<SeededVariable> Variables;
  std::vector<FirmwareFault> Faults;
  std::vector<BusEvent> Events; // in the order of Before
  std::vector<Call> Calls;      // at most kMaxCalls, or kMaxCallsToTheEnd
};

inline constexpr size_t kMaxCalls = 8;
// When the header asks for the calls to run on to the end of the input: enough to fill the
// largest table a board may have and empty it again.
inline constexpr size_t kMaxCallsToTheEnd = 1024;
inline constexpr size_t kMaxVariables = 7;
inline constexpr size_t kMaxFaults = 7;
inline constexpr size_t kMaxEvents = 15;
// The longest hold of an update that stops ending, in accesses.
inline constexpr uint16_t kLongestUpdateHold = 4095;

Input Decode(std::span<const uint8_t> Bytes);

// The statuses a fault may return, in the order the layout numbers them.
std::span<const EFI_STATUS> FaultStatuses();

} // namespace fuzz
