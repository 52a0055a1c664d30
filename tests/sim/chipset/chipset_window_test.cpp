// SPDX-License-Identifier: BSD-2-Clause-Patent
// The chipset's memory-mapped window: byte registers, the write-1-to-clear status, and its
// relocation at the switch to virtual addresses.
#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "platform/hardware.h"
#include "platform/registers/chipset_window.h"
#include "sim/machine/machine.h"

namespace {

// Exercises the simulated chipset window through the same Mmio calls a driver would use, and
// checks the result with further reads or with Peek on the model. The cases cover byte order, a
// status bit cleared by writing 1, the window's edges, and the move to a virtual base, after which
// the physical address must fail.
constexpr uintptr_t kBase = BOARD_CHIPSET_MMIO_BASE;
constexpr uintptr_t kVirtualBase = 0xFFFFFFFF'F0000000;

TEST(ChipsetWindow, HoldsByteRegistersReachedByByteOrDword) {
  sim::Machine Machine;
  // The dword is stored low byte first from an unaligned offset: 0x44 at 0x20B, 0x33 at 0x20C,
  // 0x22 at 0x20D and 0x11 at 0x20E.
  MmioWrite32(kBase + 0x20B, 0x11223344);
  EXPECT_EQ(MmioRead8(kBase + 0x20B), 0x44);
  EXPECT_EQ(MmioRead8(kBase + 0x20E), 0x11);
  MmioWrite8(kBase + 0x20C, 0xAB);
  EXPECT_EQ(MmioRead32(kBase + 0x20B), 0x1122AB44u);
  EXPECT_EQ(Machine.window.Peek(0x20D), 0x22);
}

TEST(ChipsetWindow, PowerStatusPendingBitIsWriteOneToClear) {
  struct Case {
    const char* Name;
    uint8_t Stuck;
    uint8_t Written;
    uint8_t Left;
  };
  // The register starts with just the pending bit, 0x08. Writing 0x0B clears that bit and stores
  // 0x03; writing 0x01 stores it beside the pending bit, giving 0x09.
  const Case Cases[] = {
      {"writing 1 clears it, other bits as written", 0, 0x0B, 0x03},
      {"writing 0 leaves it", 0, 0x01, 0x09},
      {"a bit that never clears", WINDOW_POWER_STATUS_PENDING, 0x08, 0x08},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    sim::Machine Machine;
    Machine.window.Poke(WINDOW_POWER_STATUS.Offset, WINDOW_POWER_STATUS_PENDING);
    Machine.window.SetPowerStatusStuck(C.Stuck);
    MmioWrite8(kBase + WINDOW_POWER_STATUS.Offset, C.Written);
    EXPECT_EQ(MmioRead8(kBase + WINDOW_POWER_STATUS.Offset), C.Left);
  }
}

TEST(ChipsetWindow, AccessesOutsideTheWindowFaultLoudly) {
  sim::Machine Machine;
  EXPECT_THROW(MmioRead8(kBase - 1), sim::BusFault);
  // This read begins inside the window but its last two bytes lie beyond the end; the one at kSize
  // - 4 is the last dword that fits.
  EXPECT_THROW(MmioRead32(kBase + sim::ChipsetWindow::kSize - 2), sim::BusFault);
  EXPECT_THROW(MmioWrite8(0, 0), sim::BusFault);
  EXPECT_NO_THROW(MmioRead32(kBase + sim::ChipsetWindow::kSize - 4));
  EXPECT_EQ(Machine.trace.Total(), 4u) << "the faulting accesses are traced";
}

TEST(ChipsetWindow, AfterRelocationOnlyTheVirtualAddressWorks) {
  sim::Machine Machine;
  MmioWrite8(kBase + WINDOW_WAKE_CONFIG.Offset, 0x20);
  Machine.RelocateWindow(kVirtualBase);

  EXPECT_EQ(MmioRead8(kVirtualBase + WINDOW_WAKE_CONFIG.Offset), 0x20);
  // The exception is caught by hand because its text is checked as well as its type.
  try {
    MmioRead8(kBase + WINDOW_WAKE_CONFIG.Offset);
    ADD_FAILURE() << "the physical address still works";
  } catch (const sim::StaleWindowAddress& Fault) {
    EXPECT_NE(std::string(Fault.what()).find("unconverted pointer"), std::string::npos)
        << Fault.what();
  }
  EXPECT_EQ(MmioRead32(kVirtualBase + WINDOW_PM_TIMER.Offset), Machine.window.timer.Read());
}

} // namespace
