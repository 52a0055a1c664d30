// SPDX-License-Identifier: BSD-2-Clause-Patent
// The simulated machine: the chipset and processor models on one bus, one virtual clock and
// one trace. Constructing a Machine makes it the one the hardware seam reaches (one at a time);
// tests construct one each.
//
// Every access runs in this order: a sleep state that has begun ends the run, the budget
// check, the test's hook (which may advance the clock or change a model), the record in the
// trace, the device's work at the current virtual time (which may throw PlatformStopped or
// BusFault, the record already kept), then the clock advances by the access's cost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "sim/machine/access.h"
#include "sim/machine/acpi_pm.h"
#include "sim/machine/chipset_window.h"
#include "sim/machine/cmos_clock_model.h"
#include "sim/machine/function_entries.h"
#include "sim/machine/io_delay.h"
#include "sim/machine/machine_errors.h"
#include "sim/machine/pm_registers.h"
#include "sim/machine/post_codes.h"
#include "sim/machine/processor.h"
#include "sim/machine/reset_control.h"
#include "sim/machine/trace.h"
#include "sim/machine/virtual_clock.h"

namespace sim {

// Virtual time each access takes.
struct AccessCosts {
  // An 8-bit ISA-style cycle on the LPC bus is about 1 us, and wider port accesses to the
  // chipset take about as long.
  uint64_t Port = 1 * kMicrosecond;
  // A non-posted read or write of a chipset register over the internal fabric.
  uint64_t Mmio = 300;
  // The PM timer read: an MMIO read too, kept apart so that a test can make a long timer wait
  // cover its time in few reads (0.1 s a read, say).
  uint64_t PmTimerRead = 300;
  // cli, sti, CR0, CPUID: a few dozen processor cycles.
  uint64_t Cpu = 20;
};

// The test's view of an access about to happen; Index is its position in the trace.
using AccessHook = std::function<void(const Access& About, uint64_t Index)>;

class Machine {
public:
  static constexpr uint64_t kDefaultAccessBudget = 20'000'000;

  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine the seam reaches; throws std::logic_error when there is none, as the
  // constructor does when there is one already (Firmware::Current's convention).
  static Machine& Current();
  static Machine* CurrentOrNull();

  // Puts every model back to its power-on state in place, as a newly constructed machine has
  // them, and drops the test's hook and budget. It stays the machine the seam reaches.
  void PowerOn();

  // Bus and processor operations, as the seam performs them.
  uint32_t PortRead(uint16_t Port, uint8_t Width);
  void PortWrite(uint16_t Port, uint8_t Width, uint32_t Value);
  uint32_t MmioRead(uint64_t Address, uint8_t Width);
  void MmioWrite(uint64_t Address, uint8_t Width, uint32_t Value);
  void DisableInterrupts();
  void EnableInterrupts();
  uint64_t ReadCr0();
  void WriteCr0(uint64_t Value);
  void WriteBackInvalidateCaches();
  // EAX, EBX, ECX, EDX of the leaf.
  std::array<uint32_t, 4> Cpuid(uint32_t Leaf);
  [[noreturn]] void DeadLoop();

  void SetAccessHook(AccessHook Hook) { hook_ = std::move(Hook); }
  // Allows Accesses more accesses from now on; the next one throws AccessBudgetExceeded.
  void SetAccessBudget(uint64_t Accesses) { budget_end_ = accesses_ + Accesses; }
  // The firmware's SetVirtualAddressMap moved the window to VirtualBase.
  void RelocateWindow(uint64_t VirtualBase) { window.Relocate(VirtualBase); }

  VirtualClock clock;
  AccessCosts costs;
  Trace trace;
  CmosClock cmos{clock};
  PmRegisters pm;
  AcpiPm acpi{clock};
  ResetControl reset;
  ChipsetWindow window{clock};
  PostCodes post;
  IoDelay delay;
  Processor cpu;
  FunctionEntries entered;

private:
  template <typename Work>
  uint64_t Perform(AccessKind Kind, Direction Dir, uint8_t Width, uint64_t Address, uint64_t Value,
                   uint64_t Cost, Work&& DoWork);
  uint64_t CpuOperation(CpuOp Op, Direction Dir, uint64_t Value,
                        const std::function<uint64_t()>& DoWork);
  uint8_t ReadPortByte(uint16_t Port);
  void WritePortByte(uint16_t Port, uint8_t Value);

  AccessHook hook_;
  uint64_t accesses_ = 0;
  uint64_t budget_end_ = kDefaultAccessBudget;
};

} // namespace sim
