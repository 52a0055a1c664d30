// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/trace_decoder.h"

#include <cstdio>

#include "platform/registers/acpi_pm.h"
#include "platform/registers/cmos.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/reset_control.h"
#include "platform/registers/rtc_registers.h"
#include "sim/machine/acpi_pm.h"
#include "sim/machine/chipset_window.h"

namespace sim {
namespace {

// Turns access records into text in two layers: AccessText prints the bare access from the record
// alone, and TraceDecoder adds what the port, window offset or CR0 value means. Line joins both
// behind a time stamp and gets the meaning from Meaning, which hands on to PortMeaning or
// MmioMeaning by access kind. PortMeaning also remembers the last value written to each index
// port, which later data-port accesses need for their names, so skipped or reordered records lead
// to wrong register names.
std::string CmosRegisterName(uint8_t Index) {
  static const char* const Names[] = {"seconds",  "seconds alarm", "minutes",  "minutes alarm",
                                      "hours",    "hours alarm",   "weekday",  "day of month",
                                      "month",    "year",          "status A", "status B",
                                      "status C", "status D"};
  std::string Text = "register " + Hex(Index);
  // The table covers indices 0x00 to 0x0D; higher ones are the century byte or plain CMOS RAM.
  if (Index < std::size(Names)) {
    return Text + " " + Names[Index];
  }
  return Text + (Index == RTC_CENTURY ? " century" : " CMOS RAM");
}

std::string Pm1ControlMeaning(uint64_t Value) {
  // The sleep type is masked and shifted down, so it prints as the field's own decimal number, not
  // as its place in the register.
  std::string Text =
      "SLP_TYP " + std::to_string((Value & PM1_CNT_SLP_TYP_MASK) >> PM1_CNT_SLP_TYP_SHIFT);
  return (Value & PM1_CNT_SLP_EN) ? Text + ", SLP_EN" : Text;
}

std::string ResetControlMeaning(uint64_t Value) {
  std::string Text;
  const auto Add = [&](uint8_t Bit, const char* Name) {
    if (Value & Bit) {
      // The space goes in only when a name is already there, so 0x06 gives "RST_CPU SYS_RST" with
      // no blank at either end.
      Text += Text.empty() ? Name : std::string(" ") + Name;
    }
  };
  Add(RESET_CONTROL_FULL_RST, "FULL_RST");
  Add(RESET_CONTROL_RST_CPU, "RST_CPU");
  Add(RESET_CONTROL_SYS_RST, "SYS_RST");
  return Text.empty() ? "no reset bits" : Text;
}

const char* CpuOpName(uint64_t Op) {
  switch (static_cast<CpuOp>(Op)) {
  case CpuOp::DisableInterrupts:
    return "cli";
  case CpuOp::EnableInterrupts:
    return "sti";
  case CpuOp::ReadCr0:
  // Reads and writes share one name, because the arrow AccessText adds tells them apart.
  case CpuOp::WriteCr0:
    return "CR0";
  case CpuOp::WriteBackInvalidate:
    return "wbinvd";
  case CpuOp::Cpuid:
    return "cpuid leaf";
  case CpuOp::DeadLoop:
    return "dead loop";
  }
  // Reached when the number matches no enumerator, which the cast above does not rule out.
  return "?";
}

} // namespace

std::string Hex(uint64_t Value) {
  // The longest result is "0x", 16 digits and the terminator, 19 bytes in all.
  char Text[24];
  std::snprintf(Text, sizeof Text, "0x%llX", static_cast<unsigned long long>(Value));
  return Text;
}

std::string AccessText(const Access& A) {
  const bool Read = A.Dir == Direction::Read;
  const std::string Arrow = Read ? " -> " : " <- ";
  if (A.Kind == AccessKind::Cpu) {
    // For processor operations the address field carries the CpuOp, not an address.
    const auto Op = static_cast<CpuOp>(A.Address);
    const bool HasValue = Op == CpuOp::ReadCr0 || Op == CpuOp::WriteCr0 || Op == CpuOp::Cpuid;
    std::string Text = CpuOpName(A.Address);
    if (Op == CpuOp::Cpuid) {
      // Returns early so that the value follows "cpuid leaf" directly, without an arrow.
      return Text + " " + Hex(A.Value);
    }
    return HasValue ? Text + Arrow + Hex(A.Value) : Text;
  }
  // Width is in bytes and the text in bits: a write of width 1 becomes "W8".
  const std::string Access = std::string(Read ? "R" : "W") + std::to_string(A.Width * 8);
  const char* Space = A.Kind == AccessKind::Port ? " port " : " mmio ";
  return Access + Space + Hex(A.Address) + Arrow + Hex(A.Value);
}

TraceDecoder::TraceDecoder(std::vector<uint64_t> WindowBases)
    : window_bases_(std::move(WindowBases)) {}

std::string TraceDecoder::Line(const Access& A) {
  char Time[32];
  // Time is in nanoseconds, so 12345 prints as 12.345 us, padded to 14 columns to keep lines
  // aligned.
  std::snprintf(Time, sizeof Time, "%14.3f us IF=%d ", static_cast<double>(A.Time) / 1000.0,
                A.InterruptsEnabled ? 1 : 0);
  // This call also updates the remembered indices, so Line alone is enough to follow a trace.
  const std::string Named = Meaning(A);
  return Time + AccessText(A) + (Named.empty() ? "" : "  " + Named);
}

std::string TraceDecoder::Meaning(const Access& A) {
  switch (A.Kind) {
  case AccessKind::Port:
    return PortMeaning(A);
  case AccessKind::Mmio:
    return MmioMeaning(A);
  case AccessKind::Cpu:
    if (static_cast<CpuOp>(A.Address) == CpuOp::WriteCr0) {
      // Bit 30 is CD and bit 29 is NW; 0x80000011 gives "CD clear, NW clear".
      std::string Text = (A.Value & (1u << 30)) ? "CD set" : "CD clear";
      return Text + ((A.Value & (1u << 29)) ? ", NW set" : ", NW clear");
    }
    return "";
  }
  return "";
}

std::string TraceDecoder::PortMeaning(const Access& A) {
  const bool Write = A.Dir == Direction::Write;
  const std::string Arrow = Write ? " <- " : " -> ";
  const std::string Value = Hex(A.Value);
  switch (A.Address) {
  case CMOS_INDEX.Port: {
    if (Write) {
      // The NMI bit shares this byte and is masked off: 0x8C selects register 0x0C. A read leaves
      // the remembered index alone, since it selects nothing.
      cmos_index_ = static_cast<uint8_t>(A.Value) & CMOS_INDEX_MASK;
    }
    const char* Nmi = (A.Value & CMOS_INDEX_NMI_MASK) ? "NMI masked" : "NMI enabled";
    return "CMOS index" + Arrow + Value + " (" + Nmi + ", " +
           CmosRegisterName(static_cast<uint8_t>(A.Value) & CMOS_INDEX_MASK) + ")";
  }
  case CMOS_DATA.Port:
    // The data access does not carry its register, so the name comes from the last index write
    // shown; before one, the index is 0 and reads as seconds.
    return "CMOS data" + Arrow + Value + " (" + CmosRegisterName(cmos_index_) + ")";
  case CMOS_EXT_INDEX.Port:
    if (Write) {
      extended_index_ = static_cast<uint8_t>(A.Value);
    }
    return "extended CMOS index" + Arrow + Value;
  case CMOS_EXT_DATA.Port:
    return "extended CMOS data" + Arrow + Value + " (bank 1 byte " + Hex(extended_index_) + ")";
  case POST_CODE.Port:
    return "POST code" + Arrow + Value;
  case IO_DELAY.Port:
    return "delay port" + Arrow + Value;
  case PM_INDEX.Port:
    if (Write) {
      // Kept whole, unlike the CMOS index, for the PM data case below.
      pm_index_ = static_cast<uint8_t>(A.Value);
    }
    return "PM index" + Arrow + Value;
  case PM_DATA.Port:
    return "PM data" + Arrow + Value + " (PM register " + Hex(pm_index_) + ")";
  case RESET_CONTROL.Port:
    return "reset control" + Arrow + Value + " (" + ResetControlMeaning(A.Value) + ")";
  case PM1_STS.Port:
    return "PM1_STS" + Arrow + Value;
  case PM1_EN.Port:
    return "PM1_EN" + Arrow + Value;
  case PM1_CNT_32.Port:
    return "PM1_CNT" + Arrow + Value + " (" + Pm1ControlMeaning(A.Value) + ")";
  case AcpiPm::kDefaultGpe0Base:
    return "GPE0_STS" + Arrow + Value;
  case AcpiPm::kDefaultGpe0Base + GPE0_EN_OFFSET:
    return "GPE0_EN" + Arrow + Value;
  default:
    // An empty meaning makes Line end after the access text.
    return "";
  }
}

std::string TraceDecoder::MmioMeaning(const Access& A) const {
  for (uint64_t Base : window_bases_) {
    // The lower bound is tested first because the unsigned subtraction would wrap for an address
    // below Base. The first window that holds the address wins.
    if (A.Address >= Base && A.Address - Base < ChipsetWindow::kSize) {
      const uint64_t Offset = A.Address - Base;
      // True for each of the timer's four bytes, so narrow accesses inside the counter are named
      // too.
      const bool Timer = Offset >= WINDOW_PM_TIMER.Offset && Offset < WINDOW_PM_TIMER.Offset + 4;
      return "window +" + Hex(Offset) + (Timer ? " PM timer" : "");
    }
  }
  return "";
}

} // namespace sim
