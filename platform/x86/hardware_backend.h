// SPDX-License-Identifier: BSD-2-Clause-Patent
// The firmware image's backend of the hardware seam: each operation is a few instructions of
// inline assembly, so that no call stands between the driver and the hardware.
#pragma once

#include <stdint.h>

// Wraps port and memory-mapped I/O, the interrupt flag, CR0, cache flushing and CPUID in stateless
// inline functions. Volatile keeps the compiler from dropping or merging the accesses. The
// functions that change processor state also clobber memory, so that loads and stores stay on
// their side of the instruction.
inline uint8_t IoRead8(uint16_t Port) {
  uint8_t Value;
  __asm__ volatile("inb %1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

inline uint16_t IoRead16(uint16_t Port) {
  uint16_t Value;
  __asm__ volatile("inw %1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

inline uint32_t IoRead32(uint16_t Port) {
  uint32_t Value;
  __asm__ volatile("inl %1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

inline void IoWrite8(uint16_t Port, uint8_t Value) {
  __asm__ volatile("outb %0, %1" : : "a"(Value), "Nd"(Port));
}

inline void IoWrite16(uint16_t Port, uint16_t Value) {
  __asm__ volatile("outw %0, %1" : : "a"(Value), "Nd"(Port));
}

inline void IoWrite32(uint16_t Port, uint32_t Value) {
  __asm__ volatile("outl %0, %1" : : "a"(Value), "Nd"(Port));
}

inline uint8_t MmioRead8(uintptr_t Address) {
  return *reinterpret_cast<volatile uint8_t*>(Address);
}

inline uint32_t MmioRead32(uintptr_t Address) {
  return *reinterpret_cast<volatile uint32_t*>(Address);
}

inline void MmioWrite8(uintptr_t Address, uint8_t Value) {
  *reinterpret_cast<volatile uint8_t*>(Address) = Value;
}

inline void MmioWrite32(uintptr_t Address, uint32_t Value) {
  *reinterpret_cast<volatile uint32_t*>(Address) = Value;
}

// Read this before DisableInterrupts to enable them again only if they were on: flags of 0x202
// give true, 0x002 false.
inline bool InterruptsEnabled() {
  uint64_t Flags;
  __asm__ volatile("pushfq\n\tpopq %0" : "=r"(Flags));
  return (Flags & (1u << 9)) != 0; // RFLAGS.IF
}

inline void DisableInterrupts() {
  __asm__ volatile("cli" : : : "memory");
}

inline void EnableInterrupts() {
  __asm__ volatile("sti" : : : "memory");
}

inline uint64_t ReadCr0() {
  uint64_t Value;
  __asm__ volatile("movq %%cr0, %0" : "=r"(Value));
  return Value;
}

inline void WriteCr0(uint64_t Value) {
  __asm__ volatile("movq %0, %%cr0" : : "r"(Value) : "memory");
}

// Modified lines reach memory before they are dropped, so no data is lost; DisableCaches relies on
// this on both sides of its CR0 write.
inline void WriteBackInvalidateCaches() {
  __asm__ volatile("wbinvd" : : : "memory");
}

// ECX is fixed at 0, so a leaf with subleaves answers only for its first.
inline CpuidResult Cpuid(uint32_t Leaf) {
  CpuidResult Result;
  __asm__ volatile("cpuid"
                   : "=a"(Result.Eax), "=b"(Result.Ebx), "=c"(Result.Ecx), "=d"(Result.Edx)
                   : "a"(Leaf), "c"(0));
  return Result;
}

[[noreturn]] inline void CpuDeadLoop() {
  for (;;) {
    // The empty statement counts as a side effect, which keeps the compiler from removing the
    // endless loop.
    __asm__ volatile("" : : : "memory");
  }
}
