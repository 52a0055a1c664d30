// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/time_record_text.h"

#include <regex>

#include "tools/chipset_sim/number_text.h"

namespace chipset_sim {

// Works in two passes: Form checks the whole text and captures the six numbers, then Option walks
// the tail of options.
std::optional<EFI_TIME> ParseTime(const std::string& Text) {
  static const std::regex Form(
      R"(([0-9]+)-([0-9]+)-([0-9]+)T([0-9]+):([0-9]+):([0-9]+)((?:,(?:tz=-?[0-9]+|dst=[0-9]+))*))");
  std::smatch Match;
  if (!std::regex_match(Text, Match, Form)) {
    return std::nullopt;
  }
  EFI_TIME Time{};
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  // The && chain stops at the first number that does not fit, which leaves Time half filled; it is
  // then dropped for nullopt below.
  bool Fits =
      ReadNumber(Match[1].str(), 10, Time.Year) && ReadNumber(Match[2].str(), 10, Time.Month) &&
      ReadNumber(Match[3].str(), 10, Time.Day) && ReadNumber(Match[4].str(), 10, Time.Hour) &&
      ReadNumber(Match[5].str(), 10, Time.Minute) && ReadNumber(Match[6].str(), 10, Time.Second);

  static const std::regex Option(R"(,(tz|dst)=(-?[0-9]+))");
  // A repeated group would keep only its last repetition, so group 7 spans the whole tail, such as
  // ",tz=-300,dst=1". The copy must outlive the loop, as the iterator points into it. If an option
  // occurs twice, the last one counts.
  const std::string Options = Match[7];
  for (std::sregex_iterator It(Options.begin(), Options.end(), Option), End; Fits && It != End;
       ++It) {
    const std::string Value = (*It)[2];
    Fits = (*It)[1] == "tz" ? ReadNumber(Value, 10, Time.TimeZone)
                            : ReadNumber(Value, 10, Time.Daylight);
  }
  if (!Fits) {
    return std::nullopt;
  }
  return Time;
}

// ordered_json keeps the members in the order listed here, so the document reads from year down to
// daylight.
nlohmann::ordered_json TimeJson(const EFI_TIME& Time) {
  return {{"year", Time.Year},
          {"month", Time.Month},
          {"day", Time.Day},
          {"hour", Time.Hour},
          {"minute", Time.Minute},
          {"second", Time.Second},
          {"nanosecond", Time.Nanosecond},
          {"time_zone", Time.TimeZone},
          {"daylight", Time.Daylight}};
}

} // namespace chipset_sim
