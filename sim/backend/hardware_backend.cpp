// SPDX-License-Identifier: BSD-2-Clause-Patent
// The hardware seam of the host build: each operation is served by the current machine.
#include "platform/hardware.h"

#include "sim/machine/machine.h"

using sim::Machine;

uint8_t IoRead8(uint16_t Port) {
  return static_cast<uint8_t>(Machine::Current().PortRead(Port, 1));
}
uint16_t IoRead16(uint16_t Port) {
  return static_cast<uint16_t>(Machine::Current().PortRead(Port, 2));
}
uint32_t IoRead32(uint16_t Port) {
  return Machine::Current().PortRead(Port, 4);
}
void IoWrite8(uint16_t Port, uint8_t Value) {
  Machine::Current().PortWrite(Port, 1, Value);
}
void IoWrite16(uint16_t Port, uint16_t Value) {
  Machine::Current().PortWrite(Port, 2, Value);
}
void IoWrite32(uint16_t Port, uint32_t Value) {
  Machine::Current().PortWrite(Port, 4, Value);
}

uint8_t MmioRead8(uintptr_t Address) {
  return static_cast<uint8_t>(Machine::Current().MmioRead(Address, 1));
}
uint32_t MmioRead32(uintptr_t Address) {
  return Machine::Current().MmioRead(Address, 4);
}
void MmioWrite8(uintptr_t Address, uint8_t Value) {
  Machine::Current().MmioWrite(Address, 1, Value);
}
void MmioWrite32(uintptr_t Address, uint32_t Value) {
  Machine::Current().MmioWrite(Address, 4, Value);
}

bool InterruptsEnabled() {
  return Machine::Current().cpu.InterruptsEnabled();
}
void DisableInterrupts() {
  Machine::Current().DisableInterrupts();
}
void EnableInterrupts() {
  Machine::Current().EnableInterrupts();
}
uint64_t ReadCr0() {
  return Machine::Current().ReadCr0();
}
void WriteCr0(uint64_t Value) {
  Machine::Current().WriteCr0(Value);
}
void WriteBackInvalidateCaches() {
  Machine::Current().WriteBackInvalidateCaches();
}

CpuidResult Cpuid(uint32_t Leaf) {
  const auto [Eax, Ebx, Ecx, Edx] = Machine::Current().Cpuid(Leaf);
  return {Eax, Ebx, Ecx, Edx};
}

void CpuDeadLoop() {
  Machine::Current().DeadLoop();
}
