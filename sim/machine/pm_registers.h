// SPDX-License-Identifier: BSD-2-Clause-Patent
// The chipset's power-management register file: 256 bytes behind the index port 0xCD6 and the
// data port 0xCD7.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

class PmRegisters {
public:
  PmRegisters();

  // Port side.
  uint8_t ReadIndexPort() const { return index_; }
  void WriteIndexPort(uint8_t Value) { index_ = Value; }
  uint8_t ReadDataPort() const { return registers_[index_]; }
  void WriteDataPort(uint8_t Value) { registers_[index_] = Value; }

  // Test side.
  uint8_t Peek(uint8_t Index) const { return registers_[Index]; }
  void Poke(uint8_t Index, uint8_t Value) { registers_[Index] = Value; }
  // A 16-bit base held low byte first in Index and Index + 1.
  uint16_t Base16(uint8_t LowIndex) const;

private:
  std::array<uint8_t, 256> registers_{};
  uint8_t index_ = 0;
};

} // namespace sim
