// SPDX-License-Identifier: BSD-2-Clause-Patent
// The hardware seam: the raw operations through which the driver reaches the hardware, port
// I/O (8, 16 and 32 bits), memory-mapped access (8 and 32 bits) and the processor's operations.
// Every one the driver uses is here, and two it does not use, MmioWrite32 and Cpuid, which the
// simulated machine implements and its tests use. The registers themselves are declared in
// platform/registers/; in the driver, only the access layer (platform/chipset_io.h) uses the
// port and memory operations. The build names the backend that implements these, by its path
// from the source root, in HARDWARE_BACKEND_HEADER: inline assembly in the firmware image
// (platform/x86/hardware_backend.h), calls into the simulated machine in the host build
// (sim/backend/hardware_backend.h).
#pragma once

#include <stdint.h>

// Port I/O.
uint8_t IoRead8(uint16_t Port);
uint16_t IoRead16(uint16_t Port);
uint32_t IoRead32(uint16_t Port);
void IoWrite8(uint16_t Port, uint8_t Value);
void IoWrite16(uint16_t Port, uint16_t Value);
void IoWrite32(uint16_t Port, uint32_t Value);

// Memory-mapped registers.
uint8_t MmioRead8(uintptr_t Address);
uint32_t MmioRead32(uintptr_t Address);
void MmioWrite8(uintptr_t Address, uint8_t Value);
void MmioWrite32(uintptr_t Address, uint32_t Value);

// Processor: the interrupt-enable flag, cache control, identification.
bool InterruptsEnabled();
void DisableInterrupts();
void EnableInterrupts();
uint64_t ReadCr0();
void WriteCr0(uint64_t Value);
void WriteBackInvalidateCaches();

struct CpuidResult {
  uint32_t Eax;
  uint32_t Ebx;
  uint32_t Ecx;
  uint32_t Edx;
};
CpuidResult Cpuid(uint32_t Leaf);

// Spins until the hardware resets or switches off the platform.
[[noreturn]] void CpuDeadLoop();

#include HARDWARE_BACKEND_HEADER
