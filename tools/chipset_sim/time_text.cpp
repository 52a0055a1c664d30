/*
 * Converts between text and EFI_TIME in both directions. ParseTime matches the whole text against
 * one pattern, fills the date and time, then walks the optional tz and dst parts; text of another
 * form gives nullopt. TimeText writes a different form, with a space where ParseTime needs a T and
 * spaces before the options, so its output cannot be fed back to ParseTime. The functions share no
 * state beyond the constant patterns.
 */
#include "tools/chipset_sim/time_text.h"

#include <cstdio>
#include <regex>

namespace chipset_sim {

std::optional<EFI_TIME> ParseTime(const std::string& Text) {
  static const std::regex Form(
      R"((\d{1,5})-(\d{1,3})-(\d{1,3})T(\d{1,3}):(\d{1,3}):(\d{1,3})((?:,(?:tz=-?\d+|dst=\d+))*))");
  std::smatch Match;
  if (!std::regex_match(Text, Match, Form)) {
    return std::nullopt;
  }
  EFI_TIME Time{};
  Time.Year = static_cast<UINT16>(std::stoi(Match[1]));
  Time.Month = static_cast<UINT8>(std::stoi(Match[2]));
  Time.Day = static_cast<UINT8>(std::stoi(Match[3]));
  Time.Hour = static_cast<UINT8>(std::stoi(Match[4]));
  Time.Minute = static_cast<UINT8>(std::stoi(Match[5]));
  Time.Second = static_cast<UINT8>(std::stoi(Match[6]));
  // Set before the options are read, so that the zone stays unspecified unless a tz option
  // replaces it.
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;

  static const std::regex Option(R"(,(tz|dst)=(-?\d+))");
  const std::string Options = Match[7];
  for (std::sregex_iterator It(Options.begin(), Options.end(), Option), End; It != End; ++It) {
    const int Value = std::stoi((*It)[2]);
    if ((*It)[1] == "tz") {
      Time.TimeZone = static_cast<INT16>(Value);
    } else {
      Time.Daylight = static_cast<UINT8>(Value);
    }
  }
  return Time;
}

std::string TimeText(const EFI_TIME& Time) {
  char Text[96];
  std::snprintf(Text, sizeof Text, "%04u-%02u-%02u %02u:%02u:%02u", Time.Year, Time.Month,
                Time.Day, Time.Hour, Time.Minute, Time.Second);
  std::string Result = Text;
  Result += Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE
                ? " tz=unspecified"
                : " tz=" + std::to_string(Time.TimeZone);
  Result += " dst=" + std::to_string(Time.Daylight);
  // Nanoseconds appear only when they are not zero; zone and dst are printed in every case.
  if (Time.Nanosecond != 0) {
    Result += " ns=" + std::to_string(Time.Nanosecond);
  }
  return Result;
}

} // namespace chipset_sim
