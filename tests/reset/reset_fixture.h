// SPDX-License-Identifier: BSD-2-Clause-Patent
// A freshly started driver on the simulated platform, and the views of a ResetSystem run that
// the reset tests assert on.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"
#include "sim/harness/platform.h"
#include "tests/support/platform_test.h"

namespace reset_test {

// How a run ended: the platform stopped (reset, sleep, dead loop), or the call returned.
struct Outcome {
  std::optional<sim::StopKind> Stop;
  uint8_t SleepType = 0;

  static Outcome Returned() { return {}; }
  static Outcome Stopped(sim::StopKind Kind) { return {Kind, 0}; }
  static Outcome Slept(uint8_t SleepType) { return {sim::StopKind::Sleep, SleepType}; }
  bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& O, std::ostream* Out);

// The reset control port before a reset, every bit set: bits 1 to 3 so that a sequence that
// keeps one of them instead of clearing it shows, bit 2 as a first write that leaves it set and
// so raises no edge, bits 1 and 3 as a warm or cold reset that latches a cold or full one; the
// bits the sequences keep so that one dropped shows in the bytes written.
inline constexpr uint8_t kResetControlBefore = 0xFF;

std::array<uint8_t, sizeof(EFI_GUID)> PlatformResetGuidBytes();

// Runs Body; a PlatformStopped ends it as the hardware would. Anything else thrown (a budget
// exceeded, a firmware misuse) fails the test.
Outcome RunUntilStopped(const std::function<void()>& Body);

class ResetTest : public test_support::PlatformTest {
protected:
  void SetUp() override { StartDriverAndForget(); }

  // The platform fixture's start, which forgets the trace and the call log, and the POST codes
  // of the start forgotten too, so that all three hold only what the test makes happen. A
  // failed start is a fatal failure: outside SetUp, call it in ASSERT_NO_FATAL_FAILURE.
  void StartDriverAndForget();

  // ResetSystem through the runtime table the caller would use now.
  Outcome CallResetSystem(EFI_RESET_TYPE Type, UINTN DataSize = 0, void* Data = nullptr);
  // With ResetData holding exactly PlatformResetGuid.
  Outcome CallResetSystemWithPlatformGuid(EFI_RESET_TYPE Type);

  // POST codes written since the start.
  std::vector<uint8_t> PostCodes() const;
  // Values written to Port since the start.
  std::vector<uint32_t> PortWrites(uint16_t Port) const;
  // Port accesses to any of Ports, in order.
  std::vector<sim::Access> PortAccesses(std::initializer_list<uint16_t> Ports) const;
  // The firmware calls made since the start, by service name.
  std::vector<std::string> FirmwareCalls() { return P.firmware.Log().Services(); }
  size_t CapsuleProbes() { return P.firmware.Log().Count("GetVariable"); }

private:
  size_t post_codes_at_start_ = 0;
};

// How the firmware answers whether ResetSystem runs in SMM: only an SMM Base2 protocol whose
// InSmm works and says so makes it surely in SMM.
struct SmmCase {
  const char* Name;
  bool Installed;
  BOOLEAN InSmram;
  bool InSmmFails;
  bool SurelyInSmm;
};
void PrintTo(const SmmCase& Case, std::ostream* Out);
extern const std::vector<SmmCase> kSmmCases;
std::string SmmCaseName(const ::testing::TestParamInfo<SmmCase>& Info);
// Installs the protocol and arms its fault as the case says.
void ArmSmm(sim::Platform& P, const SmmCase& Case);

// For tests that arm firmware faults before the driver starts.
class UnstartedResetTest : public ResetTest {
protected:
  void SetUp() override {}
};

} // namespace reset_test
