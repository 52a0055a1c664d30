// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/harness/driver_image.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

// Bounds of the driver's data section, provided by the linker.
extern "C" std::byte __start_driver_data[];
extern "C" std::byte __stop_driver_data[];

namespace sim {
namespace {

std::span<std::byte> Section() {
  return {__start_driver_data, static_cast<size_t>(__stop_driver_data - __start_driver_data)};
}

// Taken during static initialisation: the driver has no constructors of its own and no driver
// code has run yet, so this is the image's data exactly as it was linked.
const std::vector<std::byte>& LoadTimeContents() {
  static const std::vector<std::byte> Contents(Section().begin(), Section().end());
  return Contents;
}
[[maybe_unused]] const bool LoadTimeContentsTaken = !LoadTimeContents().empty();

} // namespace

void LoadDriverImage() {
  const std::vector<std::byte>& Contents = LoadTimeContents();
  std::memcpy(Section().data(), Contents.data(), Contents.size());
}

} // namespace sim
