// SPDX-License-Identifier: BSD-2-Clause-Patent
// One clock register at a time: the BCD conversion, the index port's NMI bit, the interrupt
// flag around each index/data pair, the bounded update wait and the re-initialisation.
#include <string>

#include <gtest/gtest.h>

#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/cmos_clock.h"
#include "rtc_test_support.h"
#include "tests/support/case_printer.h"

namespace rtc_test {
namespace {

using sim::Direction;

struct ReadCase {
  const char* Name;
  uint8_t Index;
  uint8_t Raw;
  uint8_t Read;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ReadCase; without it a failing case would be shown as raw bytes.
void PrintTo(const ReadCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "ReadCase")
      .Field("Index", Case.Index)
      .Field("Raw", Case.Raw)
      .Field("Read", Case.Read);
}

class RegisterRead : public RtcTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(RegisterRead, DecodesBcdRegistersOnly) {
  const ReadCase& Case = GetParam();
  Cmos().Freeze();
  Cmos().Poke(Case.Index, Case.Raw);
  EXPECT_EQ(ReadRtcRegister(CmosRegister{Case.Index}), Case.Read);
}

INSTANTIATE_TEST_SUITE_P(Registers, RegisterRead,
                         testing::Values(ReadCase{"YearBcd", RTC_YEAR, 0x99, 99},
                                         ReadCase{"YearLowDigitNotBcd", RTC_YEAR, 0x9A, 0},
                                         ReadCase{"YearHighDigitNotBcd", RTC_YEAR, 0xA5, 0},
                                         ReadCase{"SecondsBcd", RTC_SECONDS, 0x59, 59},
                                         ReadCase{"HoursAlarmNotBcd", RTC_HOURS_ALARM, 0xFF, 0},
                                         ReadCase{"CenturyBcd", RTC_CENTURY, 0x20, 20},
                                         ReadCase{"StatusBAsIs", RTC_STATUS_B, 0x82, 0x82},
                                         ReadCase{"StatusDAsIs", RTC_STATUS_D, 0x9A, 0x9A},
                                         ReadCase{"RepairMarkerAsIs", CMOS_REPAIR_MARKER, 0x99,
                                                  0x99}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct WriteCase {
  const char* Name;
  uint8_t Index;
  uint8_t Value;
  uint8_t Stored;
};

void PrintTo(const WriteCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "WriteCase")
      .Field("Index", Case.Index)
      .Field("Value", Case.Value)
      .Field("Stored", Case.Stored);
}

class RegisterWrite : public RtcTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(RegisterWrite, EncodesBcdRegistersOnly) {
  const WriteCase& Case = GetParam();
  Cmos().Freeze();
  WriteRtcRegister(CmosRegister{Case.Index}, Case.Value);
  EXPECT_EQ(Cmos().Peek(Case.Index), Case.Stored);
}

INSTANTIATE_TEST_SUITE_P(Registers, RegisterWrite,
                         testing::Values(WriteCase{"SecondsBcd", RTC_SECONDS, 59, 0x59},
                                         WriteCase{"CenturyBcd", RTC_CENTURY, 20, 0x20},
                                         WriteCase{"YearZeroBcd", RTC_YEAR, 0, 0x00},
                                         WriteCase{"DayOfMonthBcd", RTC_DAY_OF_MONTH, 31, 0x31},
                                         WriteCase{"StatusAAsIs", RTC_STATUS_A, 0x26, 0x26},
                                         WriteCase{"StatusDAsIs", RTC_STATUS_D, 0x15, 0x15}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Each access, whatever the interrupt flag and NMI mask it finds: interrupts off from before
// the index port is read until the data port has been accessed, the flag restored afterwards,
// and the NMI mask written back as the index port read.
struct DisciplineCase {
  const char* Name;
  bool InterruptsBefore;
  uint8_t NmiBefore;
};

void PrintTo(const DisciplineCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("InterruptsBefore", Case.InterruptsBefore)
      .Field("NmiBefore", Case.NmiBefore);
}

class AccessDiscipline : public RtcTest, public testing::WithParamInterface<DisciplineCase> {
protected:
  void SetUp() override {
    Cmos().Freeze();
    // Every index bit set, so that an index written over them, and not merged, shows.
    Cmos().SetIndexPort(static_cast<uint8_t>(GetParam().NmiBefore | CMOS_INDEX_MASK));
    P.machine.cpu.SetInterruptsEnabled(GetParam().InterruptsBefore);
  }

  // Turns the bare port accesses of one pair into the full expected trace. The disable comes first
  // even when interrupts were already off, while the enable at the end is expected only if they
  // were on before; an unconditional enable would turn them on for a caller that had them off.
  std::vector<sim::ExpectedAccess> Masked(std::vector<sim::ExpectedAccess> Pair) {
    Pair.insert(Pair.begin(), sim::Cpu(sim::CpuOp::DisableInterrupts));
    if (GetParam().InterruptsBefore) {
      Pair.push_back(sim::Cpu(sim::CpuOp::EnableInterrupts));
    }
    return Pair;
  }

  // Call after the access under test. The flag and the NMI bit are compared with the values SetUp
  // planted, and the loop checks that interrupts were off both at the index write and at the data
  // access of each pair.
  void ExpectStateKept() {
    EXPECT_EQ(P.machine.cpu.InterruptsEnabled(), GetParam().InterruptsBefore);
    EXPECT_EQ(Cmos().ReadIndexPort() & CMOS_INDEX_NMI_MASK, GetParam().NmiBefore);
    for (const RegisterAccess& A : Registers()) {
      EXPECT_FALSE(A.InterruptsAtIndex || A.InterruptsAtData);
    }
  }
};

TEST_P(AccessDiscipline, Read) {
  Cmos().Poke(RTC_DAY_OF_MONTH, 0x17);
  EXPECT_EQ(ReadRtcRegister(RTC_DAY_OF_MONTH), 17);
  // The rtc_test:: prefix is needed: inside this unnamed namespace the plain name RegisterRead
  // finds the fixture class above, not the function that builds the expected accesses. The trace
  // holds the raw 0x17, although the call returns 17.
  EXPECT_EQ(sim::TraceMismatch(
                Trace().Records(),
                Masked(rtc_test::RegisterRead(RTC_DAY_OF_MONTH, 0x17, GetParam().NmiBefore))),
            "");
  ExpectStateKept();
}

TEST_P(AccessDiscipline, Write) {
  WriteRtcRegister(RTC_MINUTES, 42);
  EXPECT_EQ(sim::TraceMismatch(Trace().Records(), Masked(rtc_test::RegisterWrite(
                                                      RTC_MINUTES, 0x42, GetParam().NmiBefore))),
            "");
  ExpectStateKept();
}

INSTANTIATE_TEST_SUITE_P(States, AccessDiscipline,
                         testing::Values(DisciplineCase{"InterruptsOnNmiOpen", true, 0},
                                         DisciplineCase{"InterruptsOnNmiMasked", true, 0x80},
                                         DisciplineCase{"InterruptsOffNmiOpen", false, 0},
                                         DisciplineCase{"InterruptsOffNmiMasked", false, 0x80}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RtcTest, UpdateWaitGivesUpAfterItsBoundAndRecoversOnTheNextWait) {
  Cmos().SetUpdateNeverEnds(true);
  WaitForRtcUpdate();
  EXPECT_EQ(RtcUpdateTimedOut, TRUE);
  // The first read and 0xFFFFF re-reads of status A, nothing else.
  EXPECT_EQ(Trace().Count(sim::PortReads(CMOS_DATA.Port)), 1u + 0xFFFFF);
  EXPECT_EQ(Trace().Count(sim::PortWrites(CMOS_DATA.Port)), 0u);

  Cmos().SetUpdateNeverEnds(false);
  Trace().Clear();
  WaitForRtcUpdate();
  EXPECT_EQ(RtcUpdateTimedOut, FALSE);
}

TEST_F(RtcTest, UpdateWaitEndsWhenTheUpdateCycleEnds) {
  // Straight into the update-in-progress window: the wait reads status A until it clears and
  // returns right at the end of the cycle.
  P.machine.clock.Advance(Cmos().NextUpdateEnd() - sim::CmosClock::kUpdateCycle -
                          P.machine.clock.Now());
  ASSERT_TRUE(Cmos().UpdateInProgress());
  WaitForRtcUpdate();
  EXPECT_EQ(RtcUpdateTimedOut, FALSE);
  EXPECT_FALSE(Cmos().UpdateInProgress());
  EXPECT_GT(Trace().Count(sim::PortReads(CMOS_DATA.Port)), 1u);
  EXPECT_LT(P.machine.clock.Now() - (Cmos().NextUpdateEnd() - sim::kSecond),
            10 * sim::kMicrosecond);
}

TEST_F(RtcTest, InitRtcRegistersResetsTheStatusRegistersAndKeepsTheTime) {
  Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
  Cmos().Freeze();
  // The alarm and periodic enables and a raised alarm flag are planted so that their removal by
  // the re-initialisation can be seen.
  Cmos().Poke(RTC_STATUS_B, RTC_STATUS_B_24HR | RTC_STATUS_B_AIE | RTC_STATUS_B_PIE);
  Cmos().Poke(RTC_STATUS_C, RTC_STATUS_C_AF);
  InitRtcRegisters();

  const std::vector<RegisterAccess> Accesses = Registers();
  // Fatal on a mismatch, because the indexing below needs all four entries.
  ASSERT_EQ(Accesses.size(), 4u);
  // The order matters: status B is first written with its top bit set, which halts updates, then
  // the rate goes to status A, pending flags are cleared by reading status C, and the last write
  // of status B lets the clock run again in 24-hour mode with its interrupts off.
  EXPECT_EQ(Accesses[0].Index, RTC_STATUS_B);
  EXPECT_EQ(Accesses[0].Value, 0x82);
  EXPECT_EQ(Accesses[1].Index, RTC_STATUS_A);
  EXPECT_EQ(Accesses[1].Value, 0x26);
  EXPECT_EQ(Accesses[2].Index, RTC_STATUS_C);
  EXPECT_EQ(Accesses[2].Dir, Direction::Read);
  EXPECT_EQ(Accesses[3].Index, RTC_STATUS_B);
  EXPECT_EQ(Accesses[3].Value, 0x02);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_C), 0);
  EXPECT_EQ(Cmos().Time(), At(2023, 5, 10, 14, 22, 5));
}

} // namespace
} // namespace rtc_test
