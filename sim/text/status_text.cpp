// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/text/status_text.h"

#include <array>
#include <utility>

#include "sim/machine/trace_decoder.h"

namespace sim {

// Looks a status up in a fixed table by its whole value and returns the name beside it. A status
// missing from the table comes back as hex from the trace decoder's Hex, so the result is never
// empty.
std::string StatusText(EFI_STATUS Status) {
  // The size must follow the list: too small does not compile, too large adds pairs whose name is
  // null.
  static constexpr std::array<std::pair<EFI_STATUS, const char*>, 17> Names = {{
      {EFI_SUCCESS, "EFI_SUCCESS"},
      {EFI_LOAD_ERROR, "EFI_LOAD_ERROR"},
      {EFI_INVALID_PARAMETER, "EFI_INVALID_PARAMETER"},
      {EFI_UNSUPPORTED, "EFI_UNSUPPORTED"},
      {EFI_BAD_BUFFER_SIZE, "EFI_BAD_BUFFER_SIZE"},
      {EFI_BUFFER_TOO_SMALL, "EFI_BUFFER_TOO_SMALL"},
      {EFI_NOT_READY, "EFI_NOT_READY"},
      {EFI_DEVICE_ERROR, "EFI_DEVICE_ERROR"},
      {EFI_WRITE_PROTECTED, "EFI_WRITE_PROTECTED"},
      {EFI_OUT_OF_RESOURCES, "EFI_OUT_OF_RESOURCES"},
      {EFI_NOT_FOUND, "EFI_NOT_FOUND"},
      {EFI_ACCESS_DENIED, "EFI_ACCESS_DENIED"},
      {EFI_NO_MAPPING, "EFI_NO_MAPPING"},
      {EFI_TIMEOUT, "EFI_TIMEOUT"},
      {EFI_ALREADY_STARTED, "EFI_ALREADY_STARTED"},
      {EFI_ABORTED, "EFI_ABORTED"},
      {EFI_SECURITY_VIOLATION, "EFI_SECURITY_VIOLATION"},
  }};
  for (const auto& [Value, Name] : Names) {
    if (Value == Status) {
      return Name;
    }
  }
  // Keeps an unlisted status identifiable in a message.
  return Hex(Status);
}

} // namespace sim
