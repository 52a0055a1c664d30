// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the clock tests share: the clock-register view of the trace, expected register sequences
// in the trace's own terms, and a fixture over a freshly loaded platform with the clock's
// variables at hand. Time records and calendar times come from tests/support, their text from sim/.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registers/rtc_registers.h"
#include "platform/uefi/uefi_time.h"
#include "sim/harness/platform.h"
#include "sim/machine/cmos_register_pairs.h"
#include "sim/machine/trace_match.h"
#include "sim/text/calendar_text.h"
#include "tests/support/calendar_time.h"
#include "tests/support/efi_time.h"
#include "tests/support/platform_test.h"

namespace rtc_test {

using sim::DateTimeText;
using sim::RegisterAccess;
using sim::RegisterAccesses;
using sim::RegisterPairs;
using std::chrono::sys_seconds;

using test_support::At;
using test_support::CalendarTime;
using test_support::Efi;

// Status B's bits besides the two of the mode: the update halt, the three interrupt enables, the
// square wave and the daylight-saving adjustment. Fixtures set them, so that a write of status B
// that must keep one of them, or clear it, shows in the value written.
inline constexpr uint8_t kStatusBOtherBits = RTC_STATUS_B_SET | RTC_STATUS_B_PIE |
                                             RTC_STATUS_B_AIE | RTC_STATUS_B_UIE |
                                             RTC_STATUS_B_SQWE | RTC_STATUS_B_DSE;

// Expected trace pieces for one clock register, index port value NMI | Index.
std::vector<sim::ExpectedAccess> RegisterRead(uint8_t Index, std::optional<uint8_t> Value = {},
                                              uint8_t Nmi = 0);
std::vector<sim::ExpectedAccess> RegisterWrite(uint8_t Index, uint8_t Value, uint8_t Nmi = 0);

// ReadRtcRegister and WriteRtcRegister as the trace shows them: interrupts disabled around
// the pair, and enabled again afterwards only when they were enabled before.
enum class Outer { InterruptsOn, InterruptsOff };
void PrintTo(Outer Before, std::ostream* Out);
std::vector<sim::ExpectedAccess> MaskedRead(uint8_t Index, std::optional<uint8_t> Value,
                                            Outer Before);
std::vector<sim::ExpectedAccess> MaskedWrite(uint8_t Index, uint8_t Value, Outer Before);

std::vector<sim::ExpectedAccess> Join(std::initializer_list<std::vector<sim::ExpectedAccess>>);

// A test on a freshly loaded platform. The clock starts in 24-hour BCD mode at the time each
// test sets; StartDriverAndForget() runs the driver's entry and then forgets the trace and the
// call log, so that a test sees only what its own calls do.
class RtcTest : public test_support::PlatformTest {
protected:
  sim::CmosClock& Cmos() { return P.machine.cmos; }
  sim::Trace& Trace() { return P.machine.trace; }
  sim::CallLog& Log() { return P.firmware.Log(); }
  EFI_RUNTIME_SERVICES* Rt() { return P.Runtime(); }

  // The clock variables in the store, raw.
  std::optional<std::vector<uint8_t>> Stored(const std::u16string& Name);
  void Store(const std::u16string& Name, std::vector<uint8_t> Data);
  void FailVariable(sim::FirmwareService Service, const std::u16string& Name, EFI_STATUS Status);

  // The clock register accesses since the trace was last cleared.
  std::vector<RegisterAccess> Registers() { return RegisterAccesses(Trace().Records()); }
  std::vector<RegisterAccess> RegisterWrites();

  // Stalls the processor (as an SMI would) just before the data-port read number Read (from 0)
  // from now on, for as long as Stall() says when it comes.
  void StallBeforeDataRead(int Read, std::function<uint64_t()> Stall);
  // A stall that ends exactly when the clock's next update does.
  std::function<uint64_t()> UntilNextUpdate();
};

std::vector<uint8_t> TimeZoneBytes(int16_t TimeZone, uint8_t Daylight);

} // namespace rtc_test
