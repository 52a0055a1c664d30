// SPDX-License-Identifier: BSD-2-Clause-Patent
// A CMOS preset: the byte written into its own bank from the test side, and a byte that no
// bank has refused with the model left as it was.
#include <stdexcept>

#include <gtest/gtest.h>

#include "sim/machine/cmos_preset.h"

namespace {

TEST(CmosPreset, WritesTheByteOfItsBankWithoutAnAccess) {
  sim::Machine Machine;
  sim::ApplyCmosPreset(Machine, {0, 0x40, 0x11});
  sim::ApplyCmosPreset(Machine, {1, 0x40, 0x22});
  sim::ApplyCmosPreset(Machine, {1, 0xFF, 0x33});
  EXPECT_EQ(Machine.cmos.Peek(0x40), 0x11);
  EXPECT_EQ(Machine.cmos.PeekExtended(0x40), 0x22);
  EXPECT_EQ(Machine.cmos.PeekExtended(0xFF), 0x33);
  EXPECT_EQ(Machine.trace.Total(), 0u);
}

TEST(CmosPreset, RefusesAByteNoBankHas) {
  // Bank 0's index would wrap onto a RAM byte (0x90 onto 0x10); bank 2's onto bank 1's.
  const sim::CmosPreset NoSuchBytes[] = {{0, 0x90, 1}, {0, 0xFF, 1}, {2, 0x10, 1}};
  for (const sim::CmosPreset& Preset : NoSuchBytes) {
    SCOPED_TRACE(testing::Message()
                 << "bank " << unsigned{Preset.Bank} << " byte " << unsigned{Preset.Index});
    EXPECT_FALSE(sim::CmosByteExists(Preset));
    sim::Machine Machine;
    EXPECT_THROW(sim::ApplyCmosPreset(Machine, Preset), std::invalid_argument);
    EXPECT_EQ(Machine.cmos.Peek(Preset.Index & 0x7F), 0);
    EXPECT_EQ(Machine.cmos.PeekExtended(Preset.Index), 0);
  }
}

} // namespace
