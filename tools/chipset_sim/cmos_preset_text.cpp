// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/cmos_preset_text.h"

#include <cstdint>
#include <regex>
#include <stdexcept>

#include "platform/registers/rtc_registers.h"
#include "tools/chipset_sim/step_arguments.h"

namespace chipset_sim {
namespace {

// Returns the exception for the caller to throw, so each message starts with the option and ends
// with the user's text.
std::invalid_argument Refused(const std::string& Why, const std::string& Text) {
  return std::invalid_argument("--cmos: " + Why + ": " + Text);
}

const char* const kForm = "not BANK:INDEX=VALUE (numbers, 0x before hexadecimal ones)";

// Replaces ParseCount's error by one that quotes the whole preset, not just the word that failed.
UINT32 Number(const std::string& Word, const std::string& Text) {
  try {
    return ParseCount(Word);
  } catch (const std::invalid_argument&) {
    throw Refused(kForm, Text);
  }
}

} // namespace

sim::CmosPreset ParseCmosPreset(const std::string& Text) {
  // "1:0x9F=0x55" splits into 1, 0x9F and 0x55. The pattern only separates the parts; whether each
  // is a number is left to Number.
  static const std::regex Form(R"(([^:]+):([^=]+)=(.+))");
  std::smatch Match;
  if (!std::regex_match(Text, Match, Form)) {
    throw Refused(kForm, Text);
  }
  const UINT32 Bank = Number(Match[1], Text);
  const UINT32 Index = Number(Match[2], Text);
  const UINT32 Value = Number(Match[3], Text);
  // Compared at full width before the casts: bank 256 would otherwise narrow to 0 and pass as bank
  // 0.
  if (Bank > UINT8_MAX || Index > UINT8_MAX ||
      !sim::CmosByteExists({static_cast<uint8_t>(Bank), static_cast<uint8_t>(Index), 0})) {
    throw Refused("no such CMOS byte (bank 0 has 0x00-0x7F, bank 1 0x00-0xFF)", Text);
  }
  // The clock's registers are no RAM: the clock changes them as it runs and acts on some
  // writes. --clock sets them as one time.
  if (Bank == 0 && (Index <= RTC_STATUS_D || Index == RTC_CENTURY)) {
    throw Refused("bank 0 bytes 0x00-0x0D and 0x32 are the clock's registers; use --clock", Text);
  }
  if (Value > UINT8_MAX) {
    throw Refused("a value above 0xFF", Text);
  }
  return {static_cast<uint8_t>(Bank), static_cast<uint8_t>(Index), static_cast<uint8_t>(Value)};
}

} // namespace chipset_sim
