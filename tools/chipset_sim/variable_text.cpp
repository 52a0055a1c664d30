// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/variable_text.h"

#include <cstdio>

namespace chipset_sim {

std::string NameText(const std::u16string& Name) {
  // The iterator pair narrows each char16_t to a char.
  return {Name.begin(), Name.end()};
}

std::string BytesText(const std::vector<UINT8>& Data) {
  std::string Text;
  for (UINT8 B : Data) {
    // Two digits and the terminating null; %02X pads, so 0x0A gives "0A".
    char Digits[3];
    std::snprintf(Digits, sizeof Digits, "%02X", B);
    Text += Digits;
  }
  return Text;
}

} // namespace chipset_sim
