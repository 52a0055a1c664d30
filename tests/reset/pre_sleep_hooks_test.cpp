// The last step before the capsule sleep, and the argument rule of the platform's sleep
// protocol.
#include "platform/registers/cmos.h"
#include "reset/pre_sleep_hooks.h"
#include "reset/reset_hooks.h"
#include "sim/machine/trace_match.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/case_printer.h"

namespace reset_test {
namespace {

// The flag byte must be changed by read-modify-write. 0xBF has only bit 6 clear, and 0xBF | 0x40
// gives the 0xFF expected in the last access, so writing the flag alone would show here as lost
// neighbours. The index is written once and serves both the read and the write of the data port.
TEST_F(ResetTest, PreSleepHookMarksTheSleepAndReportsTheProtocolStepUnsupported) {
  // Every bit but the capsule's set: each must stay.
  P.machine.cmos.PokeExtended(CMOS_EXT_SLEEP_FLAGS, 0xBF);

  // The status speaks for the protocol step alone: the flag is still expected to be written, as
  // the trace below shows.
  EXPECT_EQ(PreSleepHook(), EFI_UNSUPPORTED);

  // Second bank access without interrupt masking.
  EXPECT_EQ(sim::TraceMismatch(P.machine.trace.Records(), {sim::W8(CMOS_EXT_INDEX.Port, 0x84),
                                                           sim::R8(CMOS_EXT_DATA.Port, 0xBF),
                                                           sim::W8(CMOS_EXT_DATA.Port, 0xFF)}),
            "");
  EXPECT_TRUE(FirmwareCalls().empty());
}

struct SignatureCase {
  const char* Name;
  UINT32 Eax;
  UINT32 Argument;
};

void PrintTo(const SignatureCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name).Field("Eax", Case.Eax).Field("Argument", Case.Argument);
}

class PlatformSleepArgumentTest : public ::testing::TestWithParam<SignatureCase> {};

// Eax is laid out as a CPUID signature: 0x00660F00 has base family F plus extended family 6, which
// is 0x15, and extended model 6 above base model 0, which is 0x60. The low model digit and the
// stepping must not matter, nor bits 28 to 31. With base family E the extended fields do not make
// it family 0x15, so the answer is 2.
TEST_P(PlatformSleepArgumentTest, PicksOutFamily15Models60To6F) {
  EXPECT_EQ(PlatformSleepArgument(GetParam().Eax), GetParam().Argument);
}

INSTANTIATE_TEST_SUITE_P(, PlatformSleepArgumentTest,
                         ::testing::Values(SignatureCase{"Model60", 0x00660F00, 1},
                                           SignatureCase{"Model6FStepping1", 0x00660FF1, 1},
                                           SignatureCase{"Model60WithReservedBits28To31",
                                                         0xF0660F00, 1},
                                           SignatureCase{"Model70", 0x00670F00, 2},
                                           SignatureCase{"Model50", 0x00650F00, 2},
                                           SignatureCase{"Family15Model00", 0x00600F00, 2},
                                           SignatureCase{"Family19", 0x00A00F00, 2},
                                           SignatureCase{"FamilyField0E", 0x00660E00, 2}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace reset_test
