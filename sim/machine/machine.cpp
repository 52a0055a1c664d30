// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/machine.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/registers/cmos.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/reset_control.h"
#include "sim/machine/trace_decoder.h"

namespace sim {
namespace {

Machine* CurrentMachine = nullptr;

bool InBlock(uint16_t Port, uint16_t Base, uint16_t Length) {
  // A base of 0 leaves the block undecoded, as the chipset does before firmware programs it.
  return Base != 0 && Port >= Base && Port - Base < Length;
}

enum class AcpiBlock { Pm1Event, Pm1Control, Gpe0 };

struct AcpiPort {
  AcpiBlock Block;
  uint16_t Offset;
};

// The ACPI block a port falls in, at the bases the PM registers hold now.
std::optional<AcpiPort> DecodeAcpi(const PmRegisters& Pm, uint16_t Port) {
  const struct {
    AcpiBlock Block;
    uint8_t BaseIndex;
    uint16_t Length;
  } Blocks[] = {
      {AcpiBlock::Pm1Event, PM_PM1_EVT_BLK.LowIndex, AcpiPm::kPm1EventLength},
      {AcpiBlock::Pm1Control, PM_PM1_CNT_BLK.LowIndex, AcpiPm::kPm1ControlLength},
      {AcpiBlock::Gpe0, PM_GPE0_BLK.LowIndex, AcpiPm::kGpe0Length},
  };
  for (const auto& B : Blocks) {
    // Read anew for each byte, so a block that is moved answers at its new base straight away. If
    // two blocks overlap, the earlier table entry wins.
    const uint16_t Base = Pm.Base16(B.BaseIndex);
    if (InBlock(Port, Base, B.Length)) {
      return AcpiPort{B.Block, static_cast<uint16_t>(Port - Base)};
    }
  }
  return std::nullopt;
}

} // namespace

Machine::Machine() {
  if (CurrentMachine != nullptr) {
    // Thrown before the pointer changes. The destructor does not run for an object whose
    // constructor threw, so the existing machine stays current.
    throw std::logic_error("a second simulated machine was constructed while another one exists");
  }
  CurrentMachine = this;
}

Machine::~Machine() {
  CurrentMachine = nullptr;
}

Machine* Machine::CurrentOrNull() {
  return CurrentMachine;
}

Machine& Machine::Current() {
  if (CurrentMachine == nullptr) {
    throw std::logic_error("a hardware seam function was called with no simulated machine: "
                           "construct a sim::Machine in the test first");
  }
  return *CurrentMachine;
}

void Machine::PowerOn() {
  // Reset first and in place: CmosClock keeps a pointer to this clock, and the models rebuilt
  // below from it have to start from the restarted time.
  clock = {};
  costs = {};
  trace = {};
  cmos = CmosClock{clock};
  pm = {};
  acpi = AcpiPm{clock};
  reset = {};
  window = ChipsetWindow{clock};
  post = {};
  delay = {};
  cpu = {};
  entered = {};
  hook_ = nullptr;
  // The budget's end is an absolute count, so it is reset together with the counter it is compared
  // with.
  accesses_ = 0;
  budget_end_ = kDefaultAccessBudget;
}

template <typename Work>
uint64_t Machine::Perform(AccessKind Kind, Direction Dir, uint8_t Width, uint64_t Address,
                          uint64_t Value, uint64_t Cost, Work&& DoWork) {
  // A run that ends here leaves the pending access out of both the trace and the count.
  acpi.CheckSleep();
  Access A{clock.Now(), Address, Value, Kind, Dir, Width, cpu.InterruptsEnabled()};
  // After 100 accesses, SetAccessBudget(5) puts the end at 105: five more accesses run and the one
  // after them throws, uncounted and unrecorded.
  if (accesses_ >= budget_end_) {
    throw AccessBudgetExceeded("access budget exhausted after " + std::to_string(accesses_) +
                               " accesses (a loop that never ends?); the next was " +
                               AccessText(A));
  }
  ++accesses_;
  if (hook_) {
    hook_(A, trace.Total());
    // The hook may have moved the clock or changed the interrupt flag, so both are read again. The
    // other fields stay as they were before the hook.
    A.Time = clock.Now();
    A.InterruptsEnabled = cpu.InterruptsEnabled();
  }
  trace.Append(A);
  // If the device throws here, the record stays in the trace without a read result and the clock
  // is not charged.
  const uint64_t Result = DoWork();
  if (Dir == Direction::Read) {
    // The record was appended before the result was known, so the value is filled in now. The work
    // must not start an access of its own, or this one would no longer be the last.
    trace.SetLastReadValue(Result);
  }
  clock.Advance(Cost);
  return Result;
}

uint32_t Machine::PortRead(uint16_t Port, uint8_t Width) {
  return static_cast<uint32_t>(
      Perform(AccessKind::Port, Direction::Read, Width, Port, 0, costs.Port, [&] {
        // The bus hands a wide access to byte-wide devices byte by byte, low byte first.
        uint32_t Value = 0;
        for (uint8_t I = 0; I < Width; ++I) {
          // Each byte is decoded at its own port, so a 16-bit read at 0x70 returns the CMOS index
          // in the low byte and the data port's value in the high byte. The whole access is still
          // one record and one cost.
          Value |= static_cast<uint32_t>(ReadPortByte(static_cast<uint16_t>(Port + I))) << (8 * I);
        }
        return Value;
      }));
}

void Machine::PortWrite(uint16_t Port, uint8_t Width, uint32_t Value) {
  Perform(AccessKind::Port, Direction::Write, Width, Port, Value, costs.Port, [&] {
    for (uint8_t I = 0; I < Width; ++I) {
      // Low byte first matters for index/data pairs: writing 0x260A to port 0x70 sends 0x0A to the
      // index port, then 0x26 to the data port.
      WritePortByte(static_cast<uint16_t>(Port + I), static_cast<uint8_t>(Value >> (8 * I)));
    }
    return uint64_t{0};
  });
}

uint8_t Machine::ReadPortByte(uint16_t Port) {
  switch (Port) {
  case CMOS_INDEX.Port:
    return cmos.ReadIndexPort();
  case CMOS_DATA.Port:
    return cmos.ReadDataPort();
  case CMOS_EXT_INDEX.Port:
    return cmos.ReadExtendedIndexPort();
  case CMOS_EXT_DATA.Port:
    return cmos.ReadExtendedDataPort();
  case PM_INDEX.Port:
    return pm.ReadIndexPort();
  case PM_DATA.Port:
    return pm.ReadDataPort();
  case RESET_CONTROL.Port:
    return reset.Read();
  default:
    break;
  }
  // The fixed ports are matched first, so an ACPI block laid over one of them is hidden at that
  // port.
  const std::optional<AcpiPort> Acpi = DecodeAcpi(pm, Port);
  if (!Acpi) {
    return 0xFF; // nothing decodes the port: the bus floats high
  }
  switch (Acpi->Block) {
  case AcpiBlock::Pm1Event:
    return acpi.ReadEvent(Acpi->Offset);
  case AcpiBlock::Pm1Control:
    return acpi.ReadControl(Acpi->Offset);
  case AcpiBlock::Gpe0:
    return acpi.ReadGpe0(Acpi->Offset);
  }
  return 0xFF;
}

void Machine::WritePortByte(uint16_t Port, uint8_t Value) {
  switch (Port) {
  case CMOS_INDEX.Port:
    return cmos.WriteIndexPort(Value);
  case CMOS_DATA.Port:
    return cmos.WriteDataPort(Value);
  case CMOS_EXT_INDEX.Port:
    return cmos.WriteExtendedIndexPort(Value);
  case CMOS_EXT_DATA.Port:
    return cmos.WriteExtendedDataPort(Value);
  case PM_INDEX.Port:
    return pm.WriteIndexPort(Value);
  case PM_DATA.Port:
    return pm.WriteDataPort(Value);
  case RESET_CONTROL.Port:
    return reset.Write(Value);
  // This port and the delay port are decoded for writes only. Reading them gives 0xFF unless an
  // ACPI block covers them.
  case POST_CODE.Port:
    return post.Write(Value);
  case IO_DELAY.Port:
    return delay.Write();
  default:
    break;
  }
  // Writes nobody decodes are lost, as on the real bus.
  const std::optional<AcpiPort> Acpi = DecodeAcpi(pm, Port);
  if (!Acpi) {
    return;
  }
  switch (Acpi->Block) {
  case AcpiBlock::Pm1Event:
    return acpi.WriteEvent(Acpi->Offset, Value);
  case AcpiBlock::Pm1Control:
    return acpi.WriteControl(Acpi->Offset, Value);
  case AcpiBlock::Gpe0:
    return acpi.WriteGpe0(Acpi->Offset, Value);
  }
}

uint32_t Machine::MmioRead(uint64_t Address, uint8_t Width) {
  // Only a read starting exactly at the timer register gets the timer's cost. The choice is made
  // before the hook runs, from the window's base at that moment.
  const bool Timer = Address == window.Base() + WINDOW_PM_TIMER.Offset;
  return static_cast<uint32_t>(Perform(AccessKind::Mmio, Direction::Read, Width, Address, 0,
                                       Timer ? costs.PmTimerRead : costs.Mmio, [&]() -> uint64_t {
                                         // Translated inside the work, so that a fault raised here
                                         // comes after the access has been recorded.
                                         const uint32_t Offset = window.OffsetOf(Address, Width);
                                         return Width == 1 ? window.Read8(Offset)
                                                           : window.Read32(Offset);
                                       }));
}

void Machine::MmioWrite(uint64_t Address, uint8_t Width, uint32_t Value) {
  Perform(AccessKind::Mmio, Direction::Write, Width, Address, Value, costs.Mmio, [&] {
    const uint32_t Offset = window.OffsetOf(Address, Width);
    // Any width other than 1 is handled as a 32-bit access.
    if (Width == 1) {
      window.Write8(Offset, static_cast<uint8_t>(Value));
    } else {
      window.Write32(Offset, Value);
    }
    return uint64_t{0};
  });
}

uint64_t Machine::CpuOperation(CpuOp Op, Direction Dir, uint64_t Value,
                               const std::function<uint64_t()>& DoWork) {
  // A processor record has width 0 and carries the operation's code in its address field.
  return Perform(AccessKind::Cpu, Dir, 0, static_cast<uint64_t>(Op), Value, costs.Cpu, DoWork);
}

void Machine::DisableInterrupts() {
  CpuOperation(CpuOp::DisableInterrupts, Direction::Write, 0, [this] {
    cpu.SetInterruptsEnabled(false);
    return uint64_t{0};
  });
}

void Machine::EnableInterrupts() {
  CpuOperation(CpuOp::EnableInterrupts, Direction::Write, 0, [this] {
    cpu.SetInterruptsEnabled(true);
    return uint64_t{0};
  });
}

uint64_t Machine::ReadCr0() {
  return CpuOperation(CpuOp::ReadCr0, Direction::Read, 0, [this] { return cpu.Cr0(); });
}

void Machine::WriteCr0(uint64_t Value) {
  CpuOperation(CpuOp::WriteCr0, Direction::Write, Value, [&] {
    cpu.SetCr0(Value);
    return uint64_t{0};
  });
}

void Machine::WriteBackInvalidateCaches() {
  CpuOperation(CpuOp::WriteBackInvalidate, Direction::Write, 0, [this] {
    cpu.WriteBackInvalidate();
    return uint64_t{0};
  });
}

std::array<uint32_t, 4> Machine::Cpuid(uint32_t Leaf) {
  // The record's value is the leaf asked for.
  CpuOperation(CpuOp::Cpuid, Direction::Read, Leaf, [Leaf] { return uint64_t{Leaf}; });
  // The trace keeps the leaf but not these results; a leaf other than this one returns four zeros.
  if (Leaf == Processor::kExtendedSignatureLeaf) {
    return {cpu.ExtendedSignature(), 0, 0, 0};
  }
  return {0, 0, 0, 0};
}

void Machine::DeadLoop() {
  CpuOperation(CpuOp::DeadLoop, Direction::Write, 0, [this]() -> uint64_t {
    // Checked first, so that a sleep that ends the run is not reported as a dead loop.
    acpi.CheckSleep(/*AtDeadLoop=*/true);
    throw PlatformStopped(StopKind::DeadLoop);
  });
  // The work above always throws, but Perform's signature does not show that; this line keeps the
  // promise of noreturn.
  throw std::logic_error("the dead loop returned");
}

} // namespace sim
