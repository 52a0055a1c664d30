// SPDX-License-Identifier: BSD-2-Clause-Patent
// The POST code port 0x80: every byte written is logged, as a POST card would show it.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class PostCodes {
public:
  void Write(uint8_t Code) { codes_.push_back(Code); }
  const std::vector<uint8_t>& Codes() const { return codes_; }

private:
  std::vector<uint8_t> codes_;
};

} // namespace sim
