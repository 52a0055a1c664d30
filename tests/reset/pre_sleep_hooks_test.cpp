// SPDX-License-Identifier: BSD-2-Clause-Patent
// The last step before the capsule sleep.
#include "platform/registers/cmos.h"
#include "reset/reset_hooks.h"
#include "sim/machine/trace_match.h"
#include "tests/reset/reset_fixture.h"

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

} // namespace
} // namespace reset_test
