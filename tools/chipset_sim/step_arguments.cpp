// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/step_arguments.h"

#include <regex>
#include <stdexcept>

#include "reset/reset_system.h"
#include "sim/firmware/guid.h"
#include "sim/machine/virtual_clock.h"
#include "tools/chipset_sim/number_text.h"
#include "tools/chipset_sim/time_record_text.h"

namespace chipset_sim {
namespace {

// Only a 0x or 0X prefix selects hexadecimal: "0x10" is 16, while "010" is decimal 10. A bare "0x"
// leaves no digits and is refused, as are "-1" and 4294967296, which is one too large for UINT32.
std::optional<UINT32> CountOf(const std::string& Word) {
  const bool Hex = Word.starts_with("0x") || Word.starts_with("0X");
  UINT32 Value = 0;
  if (!ReadNumber(std::string_view(Word).substr(Hex ? 2 : 0), Hex ? 16 : 10, Value)) {
    return std::nullopt;
  }
  return Value;
}

} // namespace

EFI_TIME ParseTimeArgument(const std::string& Word) {
  const std::optional<EFI_TIME> Time = ParseTime(Word);
  if (!Time) {
    throw std::invalid_argument("not a time record: " + Word);
  }
  return *Time;
}

UINT32 ParseCount(const std::string& Word) {
  const std::optional<UINT32> Count = CountOf(Word);
  if (!Count) {
    throw std::invalid_argument("not a count from 0 to 0xFFFFFFFF: " + Word);
  }
  return *Count;
}

uint64_t ParseDuration(const std::string& Word) {
  // Built once, on the first call. The whole word must match, so signs, spaces and fractions such
  // as "1.5s" are refused.
  static const std::regex Form(R"(([0-9]+)(ns|us|ms|s|min|h))");
  std::smatch Match;
  if (!std::regex_match(Word, Match, Form)) {
    throw std::invalid_argument("not a duration (a count and ns, us, ms, s, min or h): " + Word);
  }
  const std::string Unit = Match[2];
  const uint64_t Scale = Unit == "ns"    ? 1
                         : Unit == "us"  ? sim::kMicrosecond
                         : Unit == "ms"  ? sim::kMillisecond
                         : Unit == "s"   ? sim::kSecond
                         : Unit == "min" ? 60 * sim::kSecond
                                         : 3600 * sim::kSecond;
  uint64_t Count = 0;
  // The division tests for overflow before the multiplication is done. For seconds the limit is
  // 18446744073, so "18446744074s" is refused. The temporary string from str() lives until the
  // condition is evaluated, long enough for the view ReadNumber takes of it.
  if (!ReadNumber(Match[1].str(), 10, Count) || Count > UINT64_MAX / Scale) {
    throw std::invalid_argument("a duration longer than 2^64 - 1 ns: " + Word);
  }
  return Count * Scale;
}

bool ParseSwitch(const std::string& Word) {
  if (Word != "on" && Word != "off") {
    throw std::invalid_argument("on or off, not " + Word);
  }
  return Word == "on";
}

// Names are tried first, then platform= with a GUID, then a number. Only the two platform forms
// carry a GUID.
ResetRequest ParseReset(const std::string& Word) {
  static const std::string PlatformWithGuid = "platform=";
  if (Word == "cold") {
    return {EfiResetCold, std::nullopt};
  }
  if (Word == "warm") {
    return {EfiResetWarm, std::nullopt};
  }
  if (Word == "shutdown") {
    return {EfiResetShutdown, std::nullopt};
  }
  if (Word == "platform") {
    return {EfiResetPlatformSpecific, PlatformResetGuid};
  }
  if (Word.starts_with(PlatformWithGuid)) {
    EFI_GUID Guid;
    // Guid is read only after ParseGuid has succeeded.
    if (!sim::ParseGuid(Word.substr(PlatformWithGuid.size()), Guid)) {
      throw std::invalid_argument("not platform= and a GUID (8-4-4-4-12 hex digits): " + Word);
    }
    return {EfiResetPlatformSpecific, Guid};
  }
  if (const std::optional<UINT32> Type = CountOf(Word)) {
    // The number is passed on without checking that the enumeration has such a type, so resets of
    // unknown types can be requested. "3" asks for the platform-specific type but, unlike
    // "platform", brings no GUID.
    return {static_cast<EFI_RESET_TYPE>(*Type), std::nullopt};
  }
  throw std::invalid_argument(
      "not a reset (cold, warm, shutdown, platform[=GUID] or a type 0 to 0xFFFFFFFF): " + Word);
}

} // namespace chipset_sim
