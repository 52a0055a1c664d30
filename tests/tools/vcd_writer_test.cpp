// SPDX-License-Identifier: BSD-2-Clause-Patent
// The VCD writer on its own: identifier codes past the one-character ones, the last of several
// values at one time, text made one word, time that goes back refused.
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/vcd_reader.h"
#include "tools/chipset_sim/vcd_writer.h"

namespace {

using chipset_sim::VcdWriter;
using chipset_sim_test::VcdFile;

VcdFile ReadBack(const std::string& Text) {
  std::istringstream In(Text);
  return VcdFile::Parse(In);
}

TEST(VcdWriter, GivesEachOfManyVariablesItsOwnValues) {
  // More variables than there are one-character codes (94).
  constexpr unsigned kCount = 200;
  std::ostringstream Out;
  VcdWriter Vcd(Out);
  Vcd.BeginScope("top");
  std::vector<VcdWriter::Variable> Wires;
  for (unsigned I = 0; I < kCount; ++I) {
    Wires.push_back(Vcd.Wire("w" + std::to_string(I), 16));
  }
  Vcd.EndScope();
  Vcd.EndDefinitions();
  for (unsigned I = 0; I < kCount; ++I) {
    Vcd.Set(10, Wires[I], I);
  }
  for (unsigned I = 0; I < kCount; ++I) {
    Vcd.Set(20, Wires[I], I * 3);
  }
  Vcd.Finish(30);
  const VcdFile File = ReadBack(Out.str());
  EXPECT_EQ(File.Timescale, "1ns");
  ASSERT_EQ(File.Changes.size(), kCount);
  for (unsigned I = 0; I < kCount; ++I) {
    const std::string Name = "top.w" + std::to_string(I);
    EXPECT_EQ(File.At(Name, 0), "bx") << Name;
    EXPECT_EQ(File.Number(Name, 10), I) << Name;
    EXPECT_EQ(File.Number(Name, 29), I * 3) << Name;
  }
}

TEST(VcdWriter, KeepsTheLastValueAtOneTimeAndWritesNoRepeats) {
  std::ostringstream Out;
  VcdWriter Vcd(Out);
  const VcdWriter::Variable Bit = Vcd.Wire("bit", 1);
  const VcdWriter::Variable Word = Vcd.Text("word");
  Vcd.EndDefinitions();
  Vcd.Set(0, Bit, 1);
  Vcd.Set(5, Bit, 0);
  Vcd.Set(5, Bit, 1); // a glitch within one nanosecond: the value it settles to
  Vcd.Set(7, Bit, 1);
  Vcd.Set(7, Word, "reset cold\tnow");
  Vcd.Set(9, Bit, 0);
  Vcd.Finish(9);
  const VcdFile File = ReadBack(Out.str());
  EXPECT_EQ(File.Changes.at("bit"), (std::vector<chipset_sim_test::VcdChange>{{0, "1"}, {9, "0"}}));
  EXPECT_EQ(File.Changes.at("word"),
            (std::vector<chipset_sim_test::VcdChange>{{7, "reset_cold_now"}}));
}

TEST(VcdWriter, RefusesTimeThatGoesBack) {
  std::ostringstream Out;
  VcdWriter Vcd(Out);
  const VcdWriter::Variable Bit = Vcd.Wire("bit", 1);
  Vcd.EndDefinitions();
  Vcd.Set(10, Bit, 1);
  EXPECT_THROW(Vcd.Set(9, Bit, 0), std::logic_error);
}

} // namespace
