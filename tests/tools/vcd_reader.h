// SPDX-License-Identifier: BSD-2-Clause-Patent
// A small reader of Value Change Dumps for tests: each variable by its dotted scope path
// ("chipset.cmos.index") with its value changes in time order. It reads what chipset-sim writes
// and what fst2vcd writes back from an FST file.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace chipset_sim_test {

struct VcdChange {
  uint64_t Time;
  // "0", "1", "x"; vectors as "b101" without leading zeros ("b0", "bx" when all unknown); text
  // as written.
  std::string Value;
  bool operator==(const VcdChange&) const = default;
};

class VcdFile {
public:
  // Throws std::runtime_error at anything it cannot read.
  static VcdFile Parse(std::istream& In);

  std::string Timescale; // "1ns"
  // Declared widths (0 for text) and changes, by name.
  std::map<std::string, unsigned> Widths;
  std::map<std::string, std::vector<VcdChange>> Changes;

  // The value after the changes at Time; nothing before the first change.
  std::optional<std::string> At(const std::string& Name, uint64_t Time) const;
  // A vector's value at Time as a number; nothing while unknown.
  std::optional<uint64_t> Number(const std::string& Name, uint64_t Time) const;
  // The first time at or after From when the variable takes Value.
  std::optional<uint64_t> When(const std::string& Name, const std::string& Value,
                               uint64_t From = 0) const;

private:
  const std::vector<VcdChange>& Of(const std::string& Name) const;
};

} // namespace chipset_sim_test
