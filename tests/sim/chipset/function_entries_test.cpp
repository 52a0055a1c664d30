// SPDX-License-Identifier: BSD-2-Clause-Patent
// The processor's record of the driver functions entered: kept only while recording is on, in
// order, each entry with the number of accesses made before it.
#include <gtest/gtest.h>

#include "sim/machine/machine.h"

namespace {

int First = 0;
int Second = 0;

TEST(FunctionEntries, RecordsInOrderWhileOnWithThePlaceInTheTrace) {
  sim::Machine Machine;
  sim::FunctionEntries& Entered = Machine.entered;
  Entered.Record(&First, 0);
  EXPECT_TRUE(Entered.Entries().empty());

  Entered.SetRecording(true);
  Entered.Record(&First, 3);
  Entered.Record(&Second, 5);
  Entered.Record(&First, 8);
  const void* const Wanted[] = {&First};
  const std::vector<sim::FunctionEntry> Of = Entered.Of(Wanted);
  ASSERT_EQ(Of.size(), 2u);
  EXPECT_EQ(Of[0].Function, &First);
  EXPECT_EQ(Of[0].AccessesBefore, 3u);
  EXPECT_EQ(Of[1].AccessesBefore, 8u);
  EXPECT_EQ(Entered.Entries().size(), 3u);

  Machine.PowerOn();
  EXPECT_TRUE(Machine.entered.Entries().empty());
}

} // namespace
