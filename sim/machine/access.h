// SPDX-License-Identifier: BSD-2-Clause-Patent
// One bus access or processor operation, as the trace keeps it.
#pragma once

#include <cstdint>

namespace sim {

enum class AccessKind : uint8_t { Port, Mmio, Cpu };

enum class Direction : uint8_t { Read, Write };

// Processor operations; a Cpu access holds its operation in Access::Address.
enum class CpuOp : uint8_t {
  DisableInterrupts, // cli
  EnableInterrupts,  // sti
  ReadCr0,
  WriteCr0,
  WriteBackInvalidate, // wbinvd
  Cpuid,               // Value holds the leaf
  DeadLoop,
};

// Kept compact (32 bytes): some driver paths make millions of accesses.
struct Access {
  uint64_t Time;    // virtual nanoseconds when the device saw the access
  uint64_t Address; // port, memory address, or CpuOp
  uint64_t Value;   // value read or written (CR0 in full; the leaf for CPUID)
  AccessKind Kind;
  Direction Dir;
  uint8_t Width;          // bytes: 1, 2 or 4; 0 for processor operations
  bool InterruptsEnabled; // the processor's interrupt flag as the access began
};

} // namespace sim
