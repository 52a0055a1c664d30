// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/trace_match.h"

#include "sim/machine/trace_decoder.h"

namespace sim {
namespace {

// Builds expected accesses and compares a recorded run with them, one position at a time. The
// short builders such as R8 and W8 fix direction and width and go through Port or Mmio, while Cpu
// fills its entry directly. TraceMismatch uses Matches for each pair and prints the first
// difference through Text, which borrows the trace decoder's AccessText so that both sides read
// alike.
ExpectedAccess Port(Direction Dir, uint8_t Width, uint16_t Address, std::optional<uint64_t> Value) {
  return {AccessKind::Port, Dir, Width, Address, Value};
}

ExpectedAccess Mmio(Direction Dir, uint8_t Width, uint64_t Address, std::optional<uint64_t> Value) {
  return {AccessKind::Mmio, Dir, Width, Address, Value};
}

// The time and the interrupt flag are not compared, so runs that differ only in these still match.
bool Matches(const Access& A, const ExpectedAccess& E) {
  return A.Kind == E.Kind && A.Dir == E.Dir && A.Width == E.Width && A.Address == E.Address &&
         (!E.Value || *E.Value == A.Value);
}

std::string Text(const ExpectedAccess& E) {
  // AccessText needs a full Access; the zero time and false flag do not show in its output.
  const Access Shown{0, E.Address, E.Value.value_or(0), E.Kind, E.Dir, E.Width, false};
  std::string Line = AccessText(Shown);
  // A missing value was printed as 0x0 above, so the suffix tells it from a real expected zero.
  if (!E.Value) {
    Line += " (any value)";
  }
  return Line;
}

std::string Counts(std::span<const Access> Actual, const std::vector<ExpectedAccess>& Expected) {
  return std::to_string(Expected.size()) + " accesses expected, got " +
         std::to_string(Actual.size());
}

} // namespace

// An empty V stays empty when widened to 64 bits, so "any value" survives the conversion.
ExpectedAccess R8(uint16_t P, std::optional<uint8_t> V) {
  return Port(Direction::Read, 1, P, V);
}
ExpectedAccess R16(uint16_t P, std::optional<uint16_t> V) {
  return Port(Direction::Read, 2, P, V);
}
ExpectedAccess R32(uint16_t P, std::optional<uint32_t> V) {
  return Port(Direction::Read, 4, P, V);
}
ExpectedAccess W8(uint16_t P, uint8_t V) {
  return Port(Direction::Write, 1, P, V);
}
ExpectedAccess W16(uint16_t P, uint16_t V) {
  return Port(Direction::Write, 2, P, V);
}
ExpectedAccess W32(uint16_t P, uint32_t V) {
  return Port(Direction::Write, 4, P, V);
}
ExpectedAccess MmioR8(uint64_t A, std::optional<uint8_t> V) {
  return Mmio(Direction::Read, 1, A, V);
}
ExpectedAccess MmioW8(uint64_t A, uint8_t V) {
  return Mmio(Direction::Write, 1, A, V);
}

ExpectedAccess Cpu(CpuOp Op, std::optional<uint64_t> Value) {
  // CR0 reads and CPUID count as reads, every other operation as a write. Matches compares
  // direction and width too, so a record must carry the same direction and width 0.
  const bool Reads = Op == CpuOp::ReadCr0 || Op == CpuOp::Cpuid;
  return {AccessKind::Cpu, Reads ? Direction::Read : Direction::Write, 0, static_cast<uint64_t>(Op),
          Value};
}

std::vector<ExpectedAccess> AsExpected(std::span<const Access> Run) {
  std::vector<ExpectedAccess> Expected;
  for (const Access& A : Run) {
    // Each entry gets a value, so the resulting list has no "any value" reads.
    Expected.push_back({A.Kind, A.Dir, A.Width, A.Address, A.Value});
  }
  return Expected;
}

std::string TraceMismatch(std::span<const Access> Actual,
                          const std::vector<ExpectedAccess>& Expected) {
  // Stops at the shorter list's end, so a differing access is reported ahead of a difference in
  // length.
  for (size_t I = 0; I < Actual.size() && I < Expected.size(); ++I) {
    if (!Matches(Actual[I], Expected[I])) {
      return "access " + std::to_string(I) + ": expected " + Text(Expected[I]) + ", got " +
             AccessText(Actual[I]);
    }
  }
  if (Actual.size() > Expected.size()) {
    // The common part matched, so Expected.size() is the index of the first extra access: with 2
    // expected and 3 recorded, that is Actual[2].
    return Counts(Actual, Expected) + "; the first extra one is " +
           AccessText(Actual[Expected.size()]);
  }
  if (Actual.size() < Expected.size()) {
    return Counts(Actual, Expected) + "; the first missing one is " + Text(Expected[Actual.size()]);
  }
  return "";
}

} // namespace sim
