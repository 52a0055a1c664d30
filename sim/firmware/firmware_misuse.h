// SPDX-License-Identifier: BSD-2-Clause-Patent
// The simulated firmware's answer to a call that real firmware would not survive: a boot
// service after ExitBootServices, ConvertPointer outside SetVirtualAddressMap, a call through
// the physical runtime table after the switch, or a service the driver has no business using.
// Real firmware would hang, corrupt memory or fault later; the simulation stops at once, with
// the call named.
#pragma once

#include <stdexcept>
#include <string>

namespace sim {

class FirmwareMisuse : public std::logic_error {
public:
  explicit FirmwareMisuse(const std::string& What) : std::logic_error(What) {}
};

// A call through the runtime table's physical address after SetVirtualAddressMap: a pointer
// to the table that was not converted.
class StaleRuntimeTable : public FirmwareMisuse {
public:
  using FirmwareMisuse::FirmwareMisuse;
};

} // namespace sim
