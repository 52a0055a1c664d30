// SPDX-License-Identifier: BSD-2-Clause-Patent
// The index port's NMI bit over every path that writes a CMOS index, each started from an index
// port whose NMI bit is set: the repair mark's write alone clears it, every other bank 0 index
// keeps it, and the second bank's index goes to its own port whole and leaves it alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/chipset_io.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/cmos_clock.h"
#include "rtc_test_support.h"
#include "tests/support/case_printer.h"

namespace rtc_test {
namespace {

// NMI masked and every index bit set, so that an index merged with the old one shows too.
constexpr uint8_t kIndexBefore = CMOS_INDEX_NMI_MASK | CMOS_INDEX_MASK;

struct IndexCase {
  const char* Name;
  std::function<void()> Path;
  std::vector<uint64_t> IndexWrites;    // to the bank 0 index port
  std::vector<uint64_t> ExtIndexWrites; // to the bank 1 index port
  bool NmiKept;
};

void PrintTo(const IndexCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("IndexWrites", Case.IndexWrites)
      .Field("ExtIndexWrites", Case.ExtIndexWrites)
      .Field("NmiKept", Case.NmiKept);
}

class CmosIndexNmi : public RtcTest, public testing::WithParamInterface<IndexCase> {
protected:
  std::vector<uint64_t> Writes(uint16_t Port) {
    std::vector<uint64_t> Values;
    for (const sim::Access& A : Trace().Select(sim::PortWrites(Port))) {
      Values.push_back(A.Value);
    }
    return Values;
  }
};

TEST_P(CmosIndexNmi, IsClearedByTheRepairMarkAloneAndKeptEverywhereElse) {
  Cmos().Freeze();
  Cmos().SetIndexPort(kIndexBefore);
  GetParam().Path();
  EXPECT_EQ(Writes(CMOS_INDEX.Port), GetParam().IndexWrites);
  EXPECT_EQ(Writes(CMOS_EXT_INDEX.Port), GetParam().ExtIndexWrites);
  EXPECT_EQ(Cmos().ReadIndexPort() & CMOS_INDEX_NMI_MASK,
            GetParam().NmiKept ? CMOS_INDEX_NMI_MASK : 0);
}

constexpr uint64_t Nmi(uint8_t Index) {
  return CMOS_INDEX_NMI_MASK | Index;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CmosIndexNmi,
    testing::Values(
        IndexCase{"ClockRegisterRead",
                  [] { ReadRtcRegister(RTC_DAY_OF_MONTH); },
                  {Nmi(RTC_DAY_OF_MONTH)},
                  {},
                  true},
        IndexCase{"ClockRegisterWrite",
                  [] { WriteRtcRegister(RTC_MINUTES, 42); },
                  {Nmi(RTC_MINUTES)},
                  {},
                  true},
        IndexCase{"StatusCReadAtStartUp",
                  [] { ClearRtcInterruptFlags(); },
                  {Nmi(RTC_STATUS_C)},
                  {},
                  true},
        IndexCase{"CmosByteRead",
                  [] { ReadRegister(CMOS_REPAIR_MARKER); },
                  {Nmi(CMOS_REPAIR_MARKER)},
                  {},
                  true},
        IndexCase{"CmosByteWrite",
                  [] { WriteRegister(CMOS_REPAIR_MARKER, 0); },
                  {Nmi(CMOS_REPAIR_MARKER)},
                  {},
                  true},
        IndexCase{"RepairMarkWrite",
                  [] { WriteRegisterClearingNmiMask(CMOS_REPAIR_MARKER, CMOS_REPAIR_MARK); },
                  {CMOS_REPAIR_MARKER},
                  {},
                  false},
        // Bit 7 of the second bank's index selects the byte: 0x9F goes out as it is.
        IndexCase{"ExtendedByteRead",
                  [] { ReadRegister(CMOS_EXT_HEALTH_MARKER); },
                  {},
                  {CMOS_EXT_HEALTH_MARKER},
                  true},
        IndexCase{"ExtendedByteWrite",
                  [] { WriteRegister(ExtendedCmosRegister{0x12}, 0x34); },
                  {},
                  {0x12},
                  true},
        IndexCase{"ExtendedBitsSet",
                  [] { SetRegisterBits(CMOS_EXT_SLEEP_FLAGS, CMOS_EXT_SLEEP_FLAGS_CAPSULE); },
                  {},
                  {CMOS_EXT_SLEEP_FLAGS},
                  true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The start-up as a whole, from an index port whose NMI bit is set: over a valid clock no bank
// 0 index write clears it; over one it repairs, the repair mark's write is the first that does,
// and the writes after it keep the bit as the port then reads back.
TEST(CmosIndexNmiAtStartUp, IsClearedOnlyByTheRepairMark) {
  for (const bool Repair : {false, true}) {
    SCOPED_TRACE(Repair ? "a minute the clock cannot hold" : "a valid clock");
    sim::Platform Machine;
    Machine.machine.cmos.SetTime(At(2023, 5, 10, 14, 22, 5));
    if (Repair) {
      Machine.machine.cmos.Poke(RTC_MINUTES, 0x60);
    }
    Machine.machine.cmos.SetIndexPort(kIndexBefore);
    ASSERT_EQ(Machine.StartDriver(), EFI_SUCCESS);

    const std::vector<sim::Access> Index =
        Machine.machine.trace.Select(sim::PortWrites(CMOS_INDEX.Port));
    const auto Cleared = std::find_if(Index.begin(), Index.end(), [](const sim::Access& A) {
      return (A.Value & CMOS_INDEX_NMI_MASK) == 0;
    });
    ASSERT_GT(Cleared - Index.begin(), 10) << "the clock check's accesses come first";
    if (!Repair) {
      EXPECT_EQ(Cleared, Index.end());
      continue;
    }
    ASSERT_NE(Cleared, Index.end());
    EXPECT_EQ(Cleared->Value, CMOS_REPAIR_MARKER);
    EXPECT_EQ(Machine.machine.cmos.Peek(CMOS_REPAIR_MARKER), CMOS_REPAIR_MARK);
    EXPECT_TRUE(std::all_of(Cleared, Index.end(), [](const sim::Access& A) {
      return (A.Value & CMOS_INDEX_NMI_MASK) == 0;
    }));
  }
}

} // namespace
} // namespace rtc_test
