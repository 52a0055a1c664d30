// SPDX-License-Identifier: BSD-2-Clause-Patent
// A Value Change Dump (IEEE 1364 VCD) writer: variables are declared in nested scopes first,
// then their values are given in time order. Several values of one variable at one time keep
// the last; a value equal to the one already written is not written again. Times are in
// nanoseconds (timescale 1 ns).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace chipset_sim {

class VcdWriter {
public:
  using Variable = size_t;

  // Starts the header with the timescale.
  explicit VcdWriter(std::ostream& Out);

  // Declarations, before EndDefinitions.
  void Comment(const std::string& Text);
  void BeginScope(const std::string& Name);
  void EndScope();
  // A vector of Width bits (a single bit for 1), unknown until its first value.
  Variable Wire(const std::string& Name, unsigned Width);
  // Text, GTKWave's string variable; empty until its first value.
  Variable Text(const std::string& Name);
  void EndDefinitions();

  // Value changes, at non-decreasing times; throws std::logic_error for a time earlier than
  // the last one given. A wire keeps the low Width bits of Value.
  void Set(uint64_t Time, Variable Of, uint64_t Value);
  // Whitespace in Value becomes '_': a VCD value is one word.
  void Set(uint64_t Time, Variable Of, const std::string& Value);

  // Writes the last changes and a final time stamp, so that the last values last until End.
  void Finish(uint64_t End);

private:
  struct Declared {
    std::string Code;
    unsigned Width; // 0 for text
    std::string Written;
    std::optional<std::string> Pending;
  };

  void Change(uint64_t Time, Variable Of, std::string Value);
  void Flush();

  std::ostream& out_;
  std::vector<Declared> variables_;
  std::vector<Variable> pending_order_;
  uint64_t time_ = 0;
  bool dumped_ = false; // the first values, $dumpvars
  bool time_written_ = false;
};

} // namespace chipset_sim
