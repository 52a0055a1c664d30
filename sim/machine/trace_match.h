// SPDX-License-Identifier: BSD-2-Clause-Patent
// Expected access lists written like a datasheet trace, and the check of a trace against one:
//   EXPECT_EQ(TraceMismatch(Writes, {W8(0xCF9, 0x02), W8(0xCF9, 0x06)}), "");
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/machine/access.h"

namespace sim {

struct ExpectedAccess {
  AccessKind Kind;
  Direction Dir;
  uint8_t Width;
  uint64_t Address;
  std::optional<uint64_t> Value; // empty: any value (a read whose result does not matter)
};

ExpectedAccess R8(uint16_t Port, std::optional<uint8_t> Value = std::nullopt);
ExpectedAccess R16(uint16_t Port, std::optional<uint16_t> Value = std::nullopt);
ExpectedAccess R32(uint16_t Port, std::optional<uint32_t> Value = std::nullopt);
ExpectedAccess W8(uint16_t Port, uint8_t Value);
ExpectedAccess W16(uint16_t Port, uint16_t Value);
ExpectedAccess W32(uint16_t Port, uint32_t Value);
ExpectedAccess MmioR8(uint64_t Address, std::optional<uint8_t> Value = std::nullopt);
ExpectedAccess MmioW8(uint64_t Address, uint8_t Value);
ExpectedAccess Cpu(CpuOp Op, std::optional<uint64_t> Value = std::nullopt);

// Another run's accesses as a list to expect, values and all: "this run does what that one did".
std::vector<ExpectedAccess> AsExpected(std::span<const Access> Run);

// Empty when Actual is exactly Expected; otherwise says where and how they part.
std::string TraceMismatch(std::span<const Access> Actual,
                          const std::vector<ExpectedAccess>& Expected);

} // namespace sim
