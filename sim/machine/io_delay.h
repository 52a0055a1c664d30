// SPDX-License-Identifier: BSD-2-Clause-Patent
// The delay port 0xED: nothing decodes it, so a write to it only takes one bus cycle. Writes
// are counted.
#pragma once

#include <cstdint>

namespace sim {

class IoDelay {
public:
  void Write() { ++writes_; }
  uint64_t Writes() const { return writes_; }

private:
  uint64_t writes_ = 0;
};

} // namespace sim
