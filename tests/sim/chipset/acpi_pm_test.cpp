// SPDX-License-Identifier: BSD-2-Clause-Patent
// The PM register file and the ACPI PM1/GPE0 blocks it places.
#include <gtest/gtest.h>

#include "platform/hardware.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/pm_registers.h"
#include "sim/machine/machine.h"

namespace {

using sim::AcpiPm;

// Tests the simulated PM register file, reached through an index port and a data port, and the PM1
// and GPE0 blocks whose port addresses those registers hold. ReadPm and WritePm select a byte
// first and then access it, the order the port pair requires. Most tests set state from one side,
// through the machine's own methods or the ports, and look at it from the other. The sleep test
// leaves its polling loop by the exception the machine throws when it stops.
uint8_t ReadPm(uint8_t Index) {
  IoWrite8(PM_INDEX.Port, Index);
  return IoRead8(PM_DATA.Port);
}

void WritePm(uint8_t Index, uint8_t Value) {
  IoWrite8(PM_INDEX.Port, Index);
  IoWrite8(PM_DATA.Port, Value);
}

TEST(PmRegisters, BlockBasesResetToThePlatformValues) {
  sim::Machine Machine;
  // Neighbouring indexes are the low and high byte of one base: 0x60 and 0x61 give 0x0800, 0x62
  // and 0x63 give 0x0804, 0x68 and 0x69 give 0x0820.
  const std::pair<uint8_t, uint8_t> Resets[] = {{0x60, 0x00}, {0x61, 0x08}, {0x62, 0x04},
                                                {0x63, 0x08}, {0x68, 0x20}, {0x69, 0x08}};
  for (const auto& [Index, Value] : Resets) {
    EXPECT_EQ(ReadPm(Index), Value) << int{Index};
  }
  // The index port reads back the last index selected, so reading data does not move it on.
  EXPECT_EQ(IoRead8(PM_INDEX.Port), 0x69);
}

TEST(PmRegisters, IndexSelectsOneOf256Bytes) {
  sim::Machine Machine;
  WritePm(PM_SLEEP_CONTROL.Index, 0x5A);
  WritePm(PM_RESET_CONTROL.Index, 0xA5);
  EXPECT_EQ(ReadPm(PM_SLEEP_CONTROL.Index), 0x5A);
  EXPECT_EQ(Machine.pm.Peek(PM_RESET_CONTROL.Index), 0xA5);
  EXPECT_EQ(Machine.pm.Peek(0xFF), 0);
}

TEST(AcpiBlocks, AreDecodedAtTheBasesThePmRegistersHold) {
  sim::Machine Machine;
  Machine.acpi.RaisePm1Status(PM1_STS_WAK);
  Machine.acpi.SetPm1Control(0x0001);
  EXPECT_EQ(IoRead16(PM1_STS.Port), PM1_STS_WAK);
  EXPECT_EQ(IoRead16(PM1_CNT_32.Port), 0x0001);

  // Only the high byte changes, from 0x08 to 0x09, and the low byte stays 0x00.
  WritePm(PM_PM1_EVT_BLK.LowIndex + 1, 0x09); // event block to 0x900
  WritePm(PM_PM1_CNT_BLK.LowIndex, 0x40);     // control block to 0x840
  EXPECT_EQ(IoRead16(0x900), PM1_STS_WAK);
  EXPECT_EQ(IoRead16(0x840), 0x0001);
  // A port that nothing answers reads as all ones.
  EXPECT_EQ(IoRead16(PM1_STS.Port), 0xFFFF) << "nothing decodes the old base";
  EXPECT_EQ(IoRead16(PM1_CNT_32.Port), 0xFFFF);

  WritePm(PM_GPE0_BLK.LowIndex, 0x00);
  WritePm(PM_GPE0_BLK.LowIndex + 1, 0x00);
  // With the base at 0 the enable register would sit at port GPE0_EN_OFFSET itself, so this write
  // would reach it if a zero base were decoded.
  IoWrite32(GPE0_EN_OFFSET, 0x12345678);
  EXPECT_EQ(Machine.acpi.Gpe0Enable(), 0u) << "a base of 0 is not decoded";
}

TEST(AcpiBlocks, Pm1StatusIsWriteOneToClear) {
  // Left is what remains of the two raised bits, 0x8100, once the written ones are cleared, except
  // for those in Stuck. With the power button stuck, writing 0x8100 clears 0x8000 and leaves
  // 0x0100.
  struct Case {
    const char* Name;
    uint16_t Stuck;
    uint16_t Written;
    uint16_t Left;
  };
  const Case Cases[] = {
      {"both bits written", 0, 0x8100, 0x0000},
      {"one bit written", 0, PM1_STS_PWRBTN, PM1_STS_WAK},
      {"zeros leave the bits", 0, 0x0000, 0x8100},
      {"power button stuck", PM1_STS_PWRBTN, 0x8100, PM1_STS_PWRBTN},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    sim::Machine Machine;
    Machine.acpi.RaisePm1Status(PM1_STS_WAK | PM1_STS_PWRBTN);
    Machine.acpi.SetPm1StatusStuck(C.Stuck);
    IoWrite16(PM1_STS.Port, C.Written);
    EXPECT_EQ(IoRead16(PM1_STS.Port), C.Left);
  }
}

TEST(AcpiBlocks, Pm1EnableIsPlainStorage) {
  sim::Machine Machine;
  IoWrite16(PM1_EN.Port, PM1_EN_RTC);
  EXPECT_EQ(IoRead16(PM1_EN.Port), PM1_EN_RTC);
  EXPECT_EQ(Machine.acpi.Pm1Enable(), PM1_EN_RTC);
  // The write to the enable register must not spill into the status register of the same block.
  EXPECT_EQ(Machine.acpi.Pm1Status(), 0);
}

// The sleep state begins at the processor's dead loop, or once the entry latency has passed;
// what the processor does in between (a POST code) still happens.
TEST(AcpiBlocks, SleepEnableStartsTheSleepTypeWritten) {
  struct Case {
    const char* Name;
    uint8_t Width;
    uint32_t Value;
    uint8_t SleepType;
    bool DeadLoop; // else the processor keeps accessing the bus
  };
  // The sleep type occupies bits 10 to 12 and the enable is bit 13. 0x3400 is 0x2000 plus 5 << 10,
  // 0x2C01 is 0x2000 plus 3 << 10 plus bit 0, and 0x2400 is 0x2000 plus 1 << 10.
  const Case Cases[] = {
      {"S5 by a 16-bit write, then the dead loop", 2, 0x3400, 5, true},
      {"S3 by a 32-bit write, then the dead loop", 4, 0x00002C01, 3, true},
      {"S1, the processor still polling", 2, 0x2400, 1, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    sim::Machine Machine;
    C.Width == 2 ? IoWrite16(PM1_CNT_32.Port, static_cast<uint16_t>(C.Value))
                 : IoWrite32(PM1_CNT_32.Port, C.Value);
    IoWrite8(0x80, 0x05);
    EXPECT_EQ(Machine.post.Codes(), std::vector<uint8_t>{0x05});
    try {
      if (C.DeadLoop) {
        CpuDeadLoop();
      }
      // The loop has no exit of its own; the PlatformStopped exception ends it. Each read costs
      // virtual time, which is what carries the clock to the entry latency.
      for (;;) {
        IoRead8(0x80);
      }
    } catch (const sim::PlatformStopped& Stop) {
      EXPECT_EQ(Stop.Kind, sim::StopKind::Sleep);
      EXPECT_EQ(Stop.SleepType, C.SleepType);
    }
    if (!C.DeadLoop) {
      EXPECT_GE(Machine.clock.Now(), sim::AcpiPm::kSleepEntryLatency);
      // The stop is noticed at a bus access, so it may come slightly late, but by less than two
      // port accesses.
      EXPECT_LT(Machine.clock.Now(), sim::AcpiPm::kSleepEntryLatency + 2 * Machine.costs.Port);
    }
    EXPECT_EQ(Machine.acpi.Pm1Control(), C.Value & 0xFFFF & ~PM1_CNT_SLP_EN)
        << "SLP_EN reads back 0";
    // One traced write also shows that the 32-bit access is not split into two.
    EXPECT_EQ(Machine.trace.Count(sim::PortWrites(PM1_CNT_32.Port)), 1u);
  }
}

TEST(AcpiBlocks, SleepTypeWithoutSleepEnableIsOnlyStored) {
  sim::Machine Machine;
  // This is sleep type 3 with the enable bit clear, so the machine keeps running and the value
  // reads back whole.
  IoWrite32(PM1_CNT_32.Port, 0x00000C01);
  EXPECT_EQ(IoRead32(PM1_CNT_32.Port), 0x00000C01u);
  EXPECT_EQ(Machine.acpi.Pm1Control(), 0x0C01);
}

TEST(AcpiBlocks, Gpe0StatusIsWriteOneToClearAndEnablesAreFourBytesOn) {
  sim::Machine Machine;
  const uint16_t Gpe0 = AcpiPm::kDefaultGpe0Base;
  Machine.acpi.RaiseGpe0Status(0x80000101);
  // Writing 0x100 clears that one bit of 0x80000101 and leaves 0x80000001.
  IoWrite32(Gpe0, 0x00000100);
  EXPECT_EQ(IoRead32(Gpe0), 0x80000001u);

  Machine.acpi.SetGpe0Enable(0xFFFFFFFF);
  // Writing 0 does clear the enables, which are plain storage, while the status four bytes below
  // keeps its bits.
  IoWrite32(Gpe0 + GPE0_EN_OFFSET, 0);
  EXPECT_EQ(Machine.acpi.Gpe0Enable(), 0u);
  EXPECT_EQ(Machine.acpi.Gpe0Status(), 0x80000001u);
}

} // namespace
