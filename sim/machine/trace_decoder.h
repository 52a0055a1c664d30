// SPDX-License-Identifier: BSD-2-Clause-Patent
// Readable text for trace records, for test messages and chipset-sim's --trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board_settings.h"
#include "platform/registers/chipset_window.h"
#include "sim/machine/access.h"

namespace sim {

std::string Hex(uint64_t Value);

// The access alone, without names: "W8 port 0xCF9 <- 0x06", "R8 port 0x71 -> 0x59".
std::string AccessText(const Access& A);

// Names ports and registers: "CMOS index <- 0x8C (NMI masked, register 0x0C status C)". It
// follows the index writes it is shown, so that a data-port access names the register it
// reaches; feed it the records in order. The ACPI blocks are named at the platform's default
// bases, the window at the bases given.
class TraceDecoder {
public:
  explicit TraceDecoder(std::vector<uint64_t> WindowBases = {BOARD_CHIPSET_MMIO_BASE});

  // "   12.345 us IF=0 " + AccessText + "  " + the meaning.
  std::string Line(const Access& A);
  // The meaning alone ("CMOS data -> 0x5 (register 0x0 seconds)"), "" where there is none;
  // it follows the index writes as Line does.
  std::string Meaning(const Access& A);

private:
  std::string PortMeaning(const Access& A);
  std::string MmioMeaning(const Access& A) const;

  std::vector<uint64_t> window_bases_;
  uint8_t cmos_index_ = 0;
  uint8_t extended_index_ = 0;
  uint8_t pm_index_ = 0;
};

} // namespace sim
