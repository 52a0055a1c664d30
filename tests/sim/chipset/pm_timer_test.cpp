// SPDX-License-Identifier: BSD-2-Clause-Patent
// The ACPI PM timer at window + 0x808.
#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "platform/hardware.h"
#include "platform/registers/chipset_window.h"
#include "sim/machine/machine.h"

namespace {

using sim::kSecond;

constexpr uintptr_t kTimer = BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset;

class PmTimer : public ::testing::Test {
protected:
  // With free accesses the clock moves only through Advance, so the counts expected below follow
  // exactly from the time each test sets.
  PmTimer() {
    machine.costs.PmTimerRead = 0;
    machine.costs.Mmio = 0;
  }
  sim::Machine machine;
};

TEST_F(PmTimer, CountsAt3579545HertzOfVirtualTime) {
  // The count is the time times the frequency, rounded down: 279 ns gives 0.9987 and so 0, 280 ns
  // gives 1.0023 and so 1.
  const struct {
    uint64_t Nanoseconds;
    uint32_t Counts;
  } Cases[] = {
      {0, 0},
      {279, 0},
      {280, 1},
      {1000, 3},
      {sim::kMillisecond, 3579},
      {kSecond, 3579545},
      {1200 * kSecond, 486704}, // 4295454000 counts, past the wrap at 2^32
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Nanoseconds);
    // The table holds absolute times and the subtraction is unsigned, so the rows must stay in
    // ascending order.
    machine.clock.Advance(C.Nanoseconds - machine.clock.Now());
    EXPECT_EQ(MmioRead32(kTimer), C.Counts);
  }
}

TEST_F(PmTimer, WrapsAt32Bits) {
  machine.window.timer.Set(0xFFFFFF00);
  EXPECT_EQ(MmioRead32(kTimer), 0xFFFFFF00u);
  // 0x200 counts take 143034.9 ns. The division drops the fraction, and the added 1 makes sure the
  // last count is reached.
  machine.clock.Advance(0x200 * kSecond / PM_TIMER_FREQUENCY_HZ + 1);
  EXPECT_EQ(MmioRead32(kTimer), 0x100u);
}

TEST_F(PmTimer, JumpsBackOnceAtTheMomentChosen) {
  machine.window.timer.Set(1'000'000);
  machine.window.timer.JumpBackOnce(sim::kMillisecond, 500'000);
  machine.clock.Advance(sim::kMillisecond - 1);
  EXPECT_EQ(MmioRead32(kTimer), 1'003'579u);
  machine.clock.Advance(1);
  EXPECT_EQ(MmioRead32(kTimer), 503'579u);
  machine.clock.Advance(sim::kMillisecond);
  // Two milliseconds are 7159.09 counts, hence 7159 and not twice 3579: the jump must not drop the
  // fraction already run.
  EXPECT_EQ(MmioRead32(kTimer), 507'159u) << "counts on after the jump";
}

TEST_F(PmTimer, IsReadOnlyAndReadableByteByByte) {
  machine.window.timer.Set(0x12345678);
  MmioWrite32(kTimer, 0);
  MmioWrite8(kTimer, 0);
  EXPECT_EQ(MmioRead32(kTimer), 0x12345678u);
  EXPECT_EQ(MmioRead8(kTimer + 3), 0x12);
}

TEST(PmTimerCost, ALongWaitTakesFewReadsWhenEachReadCostsMuch) {
  sim::Machine Machine;
  Machine.costs.PmTimerRead = 100 * sim::kMillisecond;
  const uint32_t First = MmioRead32(kTimer);
  const uint32_t Second = MmioRead32(kTimer);
  // 100 ms are 357954.5 counts. The reads see the times 0 and 100 ms, because the value is taken
  // before the read's own cost is added; taken afterwards, the difference would be 357955.
  EXPECT_EQ(Second - First, 357954u);
  EXPECT_EQ(Machine.clock.Now(), 200 * sim::kMillisecond);
}

} // namespace
