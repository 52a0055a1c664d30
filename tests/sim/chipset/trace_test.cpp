// SPDX-License-Identifier: BSD-2-Clause-Patent
// The trace: what it records, its matcher, its decoder, the record limit and the access hook.
#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "platform/hardware.h"
#include "platform/registers/rtc_registers.h"
#include "sim/machine/machine.h"
#include "sim/machine/trace_decoder.h"
#include "sim/machine/trace_match.h"
#include "tests/sim/chipset/cmos_ports.h"

namespace {

using sim::Access;
using sim::AccessKind;
using sim::CpuOp;
using sim::Direction;

TEST(Trace, RecordsEachAccessWithTimeValueAndInterruptFlag) {
  sim::Machine Machine;
  // The driver-style sequence reads the index port and keeps its top bit: 0x80 | RTC_STATUS_B
  // gives the 0x8B expected in the third record.
  Machine.cmos.SetIndexPort(0x80);
  DisableInterrupts();
  const uint8_t Index = IoRead8(CMOS_INDEX.Port);
  IoWrite8(CMOS_INDEX.Port, Index | RTC_STATUS_B);
  IoRead8(CMOS_DATA.Port);
  EnableInterrupts();
  MmioRead32(BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset);

  const uint64_t Cpu = Machine.costs.Cpu;
  const uint64_t Port = Machine.costs.Port;
  // Each record carries the state before its access. The first has time 0 and interrupts still on,
  // though it is the one that turns them off; its cost shows only in the second record's time.
  // Likewise EnableInterrupts is recorded with the flag still false.
  const Access Expected[] = {
      {0, uint64_t(CpuOp::DisableInterrupts), 0, AccessKind::Cpu, Direction::Write, 0, true},
      {Cpu, 0x70, 0x80, AccessKind::Port, Direction::Read, 1, false},
      {Cpu + Port, 0x70, 0x8B, AccessKind::Port, Direction::Write, 1, false},
      {Cpu + 2 * Port, 0x71, 0x02, AccessKind::Port, Direction::Read, 1, false},
      {Cpu + 3 * Port, uint64_t(CpuOp::EnableInterrupts), 0, AccessKind::Cpu, Direction::Write, 0,
       false},
      {2 * Cpu + 3 * Port, BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset, 0, AccessKind::Mmio,
       Direction::Read, 4, true},
  };
  const auto Records = Machine.trace.Records();
  // An ASSERT, because the loop indexes Expected by the number of records and would run past its
  // end if there were more.
  ASSERT_EQ(Records.size(), std::size(Expected));
  for (size_t I = 0; I < Records.size(); ++I) {
    SCOPED_TRACE(I);
    const Access& A = Records[I];
    const Access& E = Expected[I];
    EXPECT_EQ(A.Time, E.Time);
    EXPECT_EQ(A.Address, E.Address);
    EXPECT_EQ(A.Kind, E.Kind);
    EXPECT_EQ(A.Dir, E.Dir);
    EXPECT_EQ(A.Width, E.Width);
    EXPECT_EQ(A.InterruptsEnabled, E.InterruptsEnabled);
    if (I != 5) { // the timer value depends on the access costs
      EXPECT_EQ(A.Value, E.Value);
    }
  }
}

// One list of three accesses is compared with a full match, a wildcard, a wrong entry, a list too
// short and a list too long. An empty string means a match; otherwise the text names the first
// difference.
TEST(TraceMatch, ComparesAccessListsWrittenLikeADatasheet) {
  sim::Machine Machine;
  IoWrite8(0xCF9, 0x02);
  IoRead8(0xCF9);
  IoWrite16(0x800, 0x8100);
  const auto Records = Machine.trace.Records();

  EXPECT_EQ(sim::TraceMismatch(
                Records, {sim::W8(0xCF9, 0x02), sim::R8(0xCF9, 0x02), sim::W16(0x800, 0x8100)}),
            "");
  EXPECT_EQ(
      sim::TraceMismatch(Records, {sim::W8(0xCF9, 0x02), sim::R8(0xCF9), sim::W16(0x800, 0x8100)}),
      "")
      << "a read without a value matches any value";
  // Positions count from 0, so "access 2" is the third one. Its width, not only its value, must
  // agree: W8 does not match W16.
  EXPECT_EQ(
      sim::TraceMismatch(Records, {sim::W8(0xCF9, 0x02), sim::R8(0xCF9), sim::W8(0x800, 0x00)}),
      "access 2: expected W8 port 0x800 <- 0x0, got W16 port 0x800 <- 0x8100");
  EXPECT_EQ(sim::TraceMismatch(Records, {sim::W8(0xCF9, 0x02)}),
            "1 accesses expected, got 3; the first extra one is R8 port 0xCF9 -> 0x2");
  // A list that is too long is reported from the expected side. The missing read has no value of
  // its own, so it prints as 0x0 with "(any value)" after it.
  EXPECT_EQ(sim::TraceMismatch(Records.first(1), {sim::W8(0xCF9, 0x02), sim::R8(0xCF9)}),
            "2 accesses expected, got 1; the first missing one is R8 port 0xCF9 -> 0x0 "
            "(any value)");
}

TEST(TraceSelect, FiltersByPortAddressKindAndDirection) {
  sim::Machine Machine;
  // Each CMOS helper makes two port accesses, the index write and then the data access. The two
  // calls therefore give two on the index port, one write and one read on the data port, and four
  // port accesses in all.
  WriteCmos(RTC_SECONDS, 0x10);
  ReadCmos(RTC_SECONDS);
  WriteBackInvalidateCaches();

  EXPECT_EQ(Machine.trace.Count(sim::OnPort(CMOS_INDEX.Port)), 2u);
  EXPECT_EQ(Machine.trace.Count(sim::PortWrites(CMOS_DATA.Port)), 1u);
  EXPECT_EQ(Machine.trace.Count(sim::PortReads(CMOS_DATA.Port)), 1u);
  EXPECT_EQ(Machine.trace.Count(sim::OnCpu(CpuOp::WriteBackInvalidate)), 1u);
  // An empty address or direction matches anything. The cache flush is of kind Cpu and so stays
  // out of the four.
  EXPECT_EQ(Machine.trace.Count({AccessKind::Port, std::nullopt, std::nullopt}), 4u);
  EXPECT_EQ(sim::TraceMismatch(Machine.trace.Select(sim::OnPort(CMOS_DATA.Port)),
                               {sim::W8(CMOS_DATA.Port, 0x10), sim::R8(CMOS_DATA.Port, 0x10)}),
            "");
}

TEST(TraceLimit, BeyondTheRecordLimitOnlyCountsGoOn) {
  sim::Machine Machine;
  // Only the first 10 of the 101 accesses are kept. The index write comes last, long after the
  // limit, and is still counted below, so Count cannot work by searching the kept records.
  Machine.trace.SetRecordLimit(10);
  for (int I = 0; I < 100; ++I) {
    IoRead8(CMOS_DATA.Port);
  }
  IoWrite8(CMOS_INDEX.Port, 0);
  EXPECT_EQ(Machine.trace.Records().size(), 10u);
  EXPECT_TRUE(Machine.trace.Truncated());
  EXPECT_EQ(Machine.trace.Total(), 101u);
  EXPECT_EQ(Machine.trace.Count(sim::PortReads(CMOS_DATA.Port)), 100u);
  EXPECT_EQ(Machine.trace.Count(sim::OnPort(CMOS_INDEX.Port)), 1u);

  // Clear also resets the counts: the 100 earlier reads of this port must not show up in the
  // results that follow.
  Machine.trace.Clear();
  IoRead8(CMOS_DATA.Port);
  EXPECT_EQ(Machine.trace.Total(), 1u);
  EXPECT_EQ(Machine.trace.Count(sim::PortReads(CMOS_DATA.Port)), 1u);
}

TEST(TraceLimit, WithRecordingOffOnlyTheTotalGoesOn) {
  sim::Machine Machine;
  IoRead8(CMOS_DATA.Port);
  // Switching off differs from reaching the limit: here Count stands still as well, and only Total
  // goes on, 1 + 5 = 6.
  Machine.trace.SetRecording(false);
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(IoRead8(CMOS_EXT_DATA.Port), 0u);
  }
  EXPECT_EQ(Machine.trace.Total(), 6u);
  EXPECT_EQ(Machine.trace.Records().size(), 1u);
  EXPECT_EQ(Machine.trace.Count(sim::PortReads(CMOS_EXT_DATA.Port)), 0u);

  // Count starts from what was recorded, so it is 1 and not 6: the five reads made while recording
  // was off are not added afterwards.
  Machine.trace.SetRecording(true);
  IoRead8(CMOS_EXT_DATA.Port);
  EXPECT_EQ(Machine.trace.Count(sim::PortReads(CMOS_EXT_DATA.Port)), 1u);
  EXPECT_EQ(Machine.trace.Records().back().Value, 0u);
}

TEST(TraceDecoder, NamesPortsAndTheRegistersBehindIndexPairs) {
  sim::Machine Machine;
  Machine.cmos.SetIndexPort(0x80);
  // 0x8C carries two facts for the decoder to split: bit 7 masks the NMI and the rest, 0x0C,
  // selects the register.
  IoWrite8(CMOS_INDEX.Port, 0x8C);
  IoRead8(CMOS_DATA.Port);
  IoWrite8(CMOS_INDEX.Port, 0x0A);
  IoWrite8(0xCD6, 0x10);
  IoRead8(0xCD7);
  IoWrite8(0xCF9, 0x02);
  // The sleep type sits in bits 10 to 12: 0x1400 >> 10 is 5. Bit 13, the ACPI sleep enable, is
  // clear, so the write only chooses a type.
  IoWrite16(0x804, 0x1400);
  IoWrite8(0x80, 0x05);
  MmioRead32(BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset);
  WriteCr0(0xE0000011);

  const std::string Meanings[] = {
      "CMOS index <- 0x8C (NMI masked, register 0xC status C)",
      "CMOS data -> 0x0 (register 0xC status C)",
      "CMOS index <- 0xA (NMI enabled, register 0xA status A)",
      "PM index <- 0x10",
      "PM data -> 0x0 (PM register 0x10)",
      "reset control <- 0x2 (SYS_RST)",
      "PM1_CNT <- 0x1400 (SLP_TYP 5)",
      "POST code <- 0x5",
      "window +0x808 PM timer",
      "CR0 <- 0xE0000011  CD set, NW set",
  };
  // One decoder must see the records in trace order. A data port record holds no register number;
  // "register 0xC" can only come from the index write decoded before it.
  sim::TraceDecoder Decoder;
  const auto Records = Machine.trace.Records();
  ASSERT_EQ(Records.size(), std::size(Meanings));
  for (size_t I = 0; I < Records.size(); ++I) {
    const std::string Line = Decoder.Line(Records[I]);
    // A search and not a comparison, so the line may carry more around the meaning. The timer's
    // entry leaves out its value, which depends on the access costs.
    EXPECT_NE(Line.find(Meanings[I]), std::string::npos) << Line;
  }
}

TEST(AccessHook, SeesEachAccessBeforeItHappensAndCanMoveTheClock) {
  sim::Machine Machine;
  // With free port accesses only the hook moves the clock, so the time checked at the end is
  // exactly the moment it chose.
  Machine.costs.Port = 0;
  std::vector<uint64_t> Indices;
  int DataReads = 0;
  Machine.SetAccessHook([&](const Access& About, uint64_t Index) {
    Indices.push_back(Index);
    EXPECT_EQ(Machine.trace.Total(), Index) << "the access is not traced yet";
    // The increment comes last in the && chain, so it runs for reads of the data port alone. The
    // third such read is access 5, since each ReadCmos also writes the index.
    if (About.Kind == AccessKind::Port && About.Address == CMOS_DATA.Port &&
        About.Dir == Direction::Read && ++DataReads == 3) {
      // Moves the clock to the end of the next update. The hook runs before the read takes its
      // value, so this very read already returns the new second.
      Machine.clock.Advance(Machine.cmos.NextUpdateEnd() - Machine.clock.Now());
    }
  });
  EXPECT_EQ(ReadCmos(RTC_SECONDS), 0x00);
  EXPECT_EQ(ReadCmos(RTC_SECONDS), 0x00);
  EXPECT_EQ(ReadCmos(RTC_SECONDS), 0x01) << "the update fell before the third read";
  EXPECT_EQ(Indices, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Machine.trace.Records()[5].Time, sim::kSecond)
      << "the record carries the time the hook moved to";
}

} // namespace
