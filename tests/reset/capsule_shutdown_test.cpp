// SPDX-License-Identifier: BSD-2-Clause-Patent
// The power-off of a shutdown with a capsule pending: the chipset's and the power button's
// status cleared first, each wait bounded.
#include "platform/registers/acpi_pm.h"
#include "platform/registers/chipset_window.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "reset/capsule_shutdown.h"
#include "sim/machine/trace_match.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/case_printer.h"

namespace reset_test {
namespace {

// The window's and the button's status clear, with every other bit of the window byte, of
// PM1_STS and of PM1_CNT (SLP_TYP 2: bit 11 must go, bits 10, 12 and 13 come) set.
TEST_F(ResetTest, CapsuleShutdownWithTheStatusAlreadyClear) {
  P.machine.window.Poke(WINDOW_POWER_STATUS.Offset, 0xF7);
  P.machine.acpi.RaisePm1Status(0xFEFF);
  P.machine.acpi.SetPm1Control(0xCBFF);
  const uint64_t Window = P.machine.window.Base();

  EXPECT_EQ(RunUntilStopped([] { CapsuleShutdown(); }), Outcome::Slept(5));

  std::vector<sim::ExpectedAccess> Expected = {
      sim::MmioR8(Window + WINDOW_POWER_STATUS.Offset, 0xF7), sim::W8(PM_INDEX.Port, 0x5B),
      sim::W8(PM_DATA.Port, 0x02), sim::R16(PM1_STS.Port, 0xFEFF), sim::W16(PM1_STS.Port, 0xFFFF)};
  for (unsigned Byte = 0; Byte < 256; ++Byte) {
    Expected.push_back(sim::W8(IO_DELAY.Port, static_cast<uint8_t>(Byte)));
  }
  Expected.insert(Expected.end(),
                  {sim::R16(PM1_STS.Port, 0x0000), sim::R16(PM1_CNT_32.Port, 0xCBFF),
                   sim::W16(PM1_CNT_32.Port, 0xF7FF), sim::W8(POST_CODE.Port, 0x05),
                   sim::Cpu(sim::CpuOp::DeadLoop)});
  EXPECT_EQ(sim::TraceMismatch(P.machine.trace.Records(), Expected), "");
}

struct StatusCase {
  const char* Name;
  uint8_t WindowStatus;
  uint8_t WindowStuck;
  uint16_t Pm1Status;
  uint16_t Pm1Stuck;
  // Writes of the window status byte and of PM1_STS, in order.
  std::vector<uint32_t> WindowWrites;
  std::vector<uint32_t> Pm1StatusWrites;
};

void PrintTo(const StatusCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("WindowStatus", Case.WindowStatus)
      .Field("WindowStuck", Case.WindowStuck)
      .Field("Pm1Status", Case.Pm1Status)
      .Field("Pm1Stuck", Case.Pm1Stuck)
      .Field("WindowWrites", Case.WindowWrites)
      .Field("Pm1StatusWrites", Case.Pm1StatusWrites);
}

class CapsuleShutdownStatusTest : public ResetTest,
                                  public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CapsuleShutdownStatusTest, ClearsWhatItCanAndSwitchesOff) {
  const StatusCase& Case = GetParam();
  P.machine.window.Poke(WINDOW_POWER_STATUS.Offset, Case.WindowStatus);
  P.machine.window.SetPowerStatusStuck(Case.WindowStuck);
  P.machine.acpi.RaisePm1Status(Case.Pm1Status);
  P.machine.acpi.SetPm1StatusStuck(Case.Pm1Stuck);
  const uint64_t WindowStatus = P.machine.window.Base() + WINDOW_POWER_STATUS.Offset;

  EXPECT_EQ(RunUntilStopped([] { CapsuleShutdown(); }), Outcome::Slept(5));

  std::vector<uint32_t> WindowWrites;
  for (const sim::Access& A : P.machine.trace.Select([&](const sim::Access& A) {
         return A.Kind == sim::AccessKind::Mmio && A.Address == WindowStatus &&
                A.Dir == sim::Direction::Write;
       })) {
    WindowWrites.push_back(static_cast<uint32_t>(A.Value));
  }
  EXPECT_EQ(WindowWrites, Case.WindowWrites);
  EXPECT_EQ(PortWrites(PM1_STS.Port), Case.Pm1StatusWrites);
  EXPECT_EQ(P.machine.delay.Writes(), 256 * Case.Pm1StatusWrites.size());
  EXPECT_EQ(P.machine.pm.Peek(PM_POWER_OFF_CONTROL.Index), PM_POWER_OFF_CONTROL_CAPSULE);
}

// A write-one-to-clear bit that stays set is given 1,024 tries before the power-off goes ahead.
std::vector<uint32_t> Repeated(uint32_t First, uint32_t Then, size_t Times) {
  std::vector<uint32_t> Values(Times, Then);
  Values.front() = First;
  return Values;
}

INSTANTIATE_TEST_SUITE_P(
    , CapsuleShutdownStatusTest,
    ::testing::Values(
        // The byte's other bits are written back as read.
        StatusCase{"WindowStatusSet", 0xFF, 0x00, 0, 0, {0xFF}, {0x0100}},
        // The first write sets PWRBTN_STS in what was read.
        StatusCase{"WakeAndButtonSet", 0x00, 0x00, 0x8100, 0, {}, {0x8100}},
        // After the first pass every status bit that reads set is written back.
        StatusCase{"ButtonHeld", 0x00, 0x00, 0x8100, 0x0100, {}, Repeated(0x8100, 0x0100, 1024)},
        StatusCase{"WindowStatusStuck", 0x08, 0x08, 0, 0, Repeated(0x08, 0x08, 1024), {0x0100}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace reset_test
