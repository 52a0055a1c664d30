// SPDX-License-Identifier: BSD-2-Clause-Patent
// Whole numbers as chipset-sim reads them from its command line.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace chipset_sim {

// Sets Value to the number Digits spell in Base (no sign for unsigned types, no prefix, no
// spaces). False when Digits is empty, holds anything else, or the number does not fit Value's
// type.
template <typename Number> bool ReadNumber(std::string_view Digits, int Base, Number& Value) {
  const char* const End = Digits.data() + Digits.size();
  const auto [Stop, Error] = std::from_chars(Digits.data(), End, Value, Base);
  return !Digits.empty() && Error == std::errc{} && Stop == End;
}

} // namespace chipset_sim
