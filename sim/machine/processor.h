// SPDX-License-Identifier: BSD-2-Clause-Patent
// The processor state the driver touches: the interrupt flag, CR0, the cache flushes and the
// identification leaf that tells the processor family.
#pragma once

#include <cstdint>

namespace sim {

class Processor {
public:
  // Caches enabled (CD, bit 30, and NW, bit 29, clear), paging and protected mode on, x87
  // present: CR0 as firmware runs with it.
  static constexpr uint64_t kResetCr0 = 0x80000011;

  bool InterruptsEnabled() const { return interrupts_enabled_; }
  void SetInterruptsEnabled(bool Enabled) { interrupts_enabled_ = Enabled; }
  uint64_t Cr0() const { return cr0_; }
  void SetCr0(uint64_t Value) { cr0_ = Value; }
  void WriteBackInvalidate() { ++cache_flushes_; }
  uint64_t CacheFlushes() const { return cache_flushes_; }

  // EAX of CPUID leaf 0x80000001 (family, model, stepping); every other leaf and register
  // reads 0.
  static constexpr uint32_t kExtendedSignatureLeaf = 0x80000001;
  uint32_t ExtendedSignature() const { return extended_signature_; }
  void SetExtendedSignature(uint32_t Eax) { extended_signature_ = Eax; }

private:
  bool interrupts_enabled_ = true;
  uint64_t cr0_ = kResetCr0;
  uint64_t cache_flushes_ = 0;
  uint32_t extended_signature_ = 0x00A00F00; // a family 0x19 part
};

} // namespace sim
