// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/machine/cmos_time_format.h"

#include <functional>
#include <vector>

#include "platform/registers/rtc_registers.h"

namespace sim {
namespace {

using namespace std::chrono;

constexpr uint8_t kPm = 0x80; // hours bit 7 in 12-hour mode

bool ValidBcd(uint8_t Byte) {
  return (Byte >> 4) <= 9 && (Byte & 0x0F) <= 9;
}

unsigned LastDay(int Year, int Month) {
  // The month can be any decoded byte when AdvanceOneSecond asks, so an invalid one gets 31 days
  // instead of reaching the calendar.
  if (Month < 1 || Month > 12) {
    return 31;
  }
  return static_cast<unsigned>(
      year_month_day_last(year(Year), month_day_last(month(static_cast<unsigned>(Month)))).day());
}

int FullYear(const CmosBank& Bank, bool Binary) {
  return DecodeField(Bank[RTC_CENTURY], Binary) * 100 + DecodeField(Bank[RTC_YEAR], Binary);
}

// Adds one to a field; on passing Max it becomes Min and the caller carries on.
bool Increment(uint8_t& Byte, int Min, int Max, bool Binary) {
  // BCD seconds 0x59 decode to 59, so Next is 60, the byte becomes 0x00 and the carry is reported.
  // An invalid 0x7F decodes to 85 and carries in the same way.
  const int Next = DecodeField(Byte, Binary) + 1;
  const bool Carry = Next > Max;
  Byte = EncodeField(Carry ? Min : Next, Binary);
  return Carry;
}

void NextWeekday(uint8_t& Byte, bool Binary) {
  const int Day = DecodeField(Byte, Binary);
  // 7 wraps to 1, and a value outside 1 to 7 also becomes 1, so a bad weekday turns valid at the
  // next midnight.
  Byte = EncodeField(Day >= 1 && Day <= 6 ? Day + 1 : 1, Binary);
}

} // namespace

CmosFormat FormatOf(uint8_t StatusB) {
  return {(StatusB & RTC_STATUS_B_DM) != 0, (StatusB & RTC_STATUS_B_24HR) != 0};
}

int DecodeField(uint8_t Byte, bool Binary) {
  return Binary ? Byte : (Byte >> 4) * 10 + (Byte & 15);
}

uint8_t EncodeField(int Value, bool Binary) {
  // In BCD, 45 becomes 4 * 16 + 5 = 0x45. From 160 up the result no longer fits the byte and is
  // cut off.
  return static_cast<uint8_t>(Binary ? Value : (Value / 10) * 16 + Value % 10);
}

int DecodeHour(uint8_t Byte, CmosFormat Format) {
  if (Format.Hour24) {
    return DecodeField(Byte, Format.Binary);
  }
  const int Hour12 = DecodeField(Byte & ~kPm, Format.Binary);
  if (Hour12 < 1 || Hour12 > 12) {
    // An hour byte of 0 returns 24 and one of 13 returns 37. Both are above 23, so DecodeTime
    // rejects them and AdvanceOneSecond carries into the next day.
    return 24 + Hour12;
  }
  // The remainder turns 12 into 0 before PM adds its 12 hours: 12 AM gives 0, 12 PM gives 12 and 1
  // PM gives 13.
  return Hour12 % 12 + ((Byte & kPm) ? 12 : 0);
}

uint8_t EncodeHour(int Hour, CmosFormat Format) {
  if (Format.Hour24) {
    return EncodeField(Hour, Format.Binary);
  }
  // Hours 0 and 12 both show as 12 and differ only in the PM bit: in BCD they become 0x12 and
  // 0x92.
  const int Hour12 = Hour % 12 == 0 ? 12 : Hour % 12;
  return static_cast<uint8_t>(EncodeField(Hour12, Format.Binary) | (Hour >= 12 ? kPm : 0));
}

std::optional<sys_seconds> DecodeTime(const CmosBank& Bank, CmosFormat Format) {
  // The digits are checked first because DecodeField is lenient: seconds of 0x1A would read as 20
  // and pass the range check below.
  if (!Format.Binary) {
    for (uint8_t Index :
         {RTC_SECONDS, RTC_MINUTES, RTC_DAY_OF_MONTH, RTC_MONTH, RTC_YEAR, RTC_CENTURY}) {
      if (!ValidBcd(Bank[Index])) {
        return std::nullopt;
      }
    }
    const uint8_t HourBits = Format.Hour24 ? Bank[RTC_HOURS] : Bank[RTC_HOURS] & ~kPm;
    if (!ValidBcd(HourBits)) {
      return std::nullopt;
    }
  }
  const auto Field = [&](uint8_t Index) { return DecodeField(Bank[Index], Format.Binary); };
  const int Second = Field(RTC_SECONDS);
  const int Minute = Field(RTC_MINUTES);
  const int Hour = DecodeHour(Bank[RTC_HOURS], Format);
  const int Day = Field(RTC_DAY_OF_MONTH);
  const int Month = Field(RTC_MONTH);
  // The weekday is left out of the check, so a wrong one does not make the time invalid.
  if (Second > 59 || Minute > 59 || Hour > 23 || Field(RTC_YEAR) > 99 || Field(RTC_CENTURY) > 99 ||
      Month < 1 || Month > 12 || Day < 1 ||
      static_cast<unsigned>(Day) > LastDay(FullYear(Bank, Format.Binary), Month)) {
    return std::nullopt;
  }
  const year_month_day Date{year(FullYear(Bank, Format.Binary)),
                            month(static_cast<unsigned>(Month)), day(static_cast<unsigned>(Day))};
  return sys_days(Date) + hours(Hour) + minutes(Minute) + seconds(Second);
}

void EncodeTime(CmosBank& Bank, CmosFormat Format, sys_seconds Time) {
  // Rounding down, not towards zero, keeps the time of day from going negative for times before
  // 1970.
  const sys_days Days = floor<days>(Time);
  const year_month_day Date(Days);
  const hh_mm_ss<seconds> Clock(Time - Days);
  const int Year = static_cast<int>(Date.year());
  const auto Set = [&](uint8_t Index, int Value) {
    Bank[Index] = EncodeField(Value, Format.Binary);
  };
  Set(RTC_SECONDS, static_cast<int>(Clock.seconds().count()));
  Set(RTC_MINUTES, static_cast<int>(Clock.minutes().count()));
  Bank[RTC_HOURS] = EncodeHour(static_cast<int>(Clock.hours().count()), Format);
  // c_encoding counts from 0 for Sunday, so Saturday's 6 is stored as 7.
  Set(RTC_DAY_OF_WEEK, static_cast<int>(weekday(Days).c_encoding()) + 1);
  Set(RTC_DAY_OF_MONTH, static_cast<int>(static_cast<unsigned>(Date.day())));
  Set(RTC_MONTH, static_cast<int>(static_cast<unsigned>(Date.month())));
  Set(RTC_YEAR, Year % 100);
  Set(RTC_CENTURY, Year / 100);
}

void AdvanceOneSecond(CmosBank& Bank, CmosFormat Format) {
  const bool B = Format.Binary;
  // The short circuit is the carry chain: the minutes are touched only when the seconds wrapped,
  // and the hours only when both did.
  if (!Increment(Bank[RTC_SECONDS], 0, 59, B) || !Increment(Bank[RTC_MINUTES], 0, 59, B)) {
    return;
  }
  const int Hour = DecodeHour(Bank[RTC_HOURS], Format) + 1;
  Bank[RTC_HOURS] = EncodeHour(Hour > 23 ? 0 : Hour, Format);
  if (Hour <= 23) {
    return;
  }
  NextWeekday(Bank[RTC_DAY_OF_WEEK], B);
  // Taken before the day, month and year change, because the length needed is that of the month
  // being left.
  const int LastOfMonth =
      static_cast<int>(LastDay(FullYear(Bank, B), DecodeField(Bank[RTC_MONTH], B)));
  if (Increment(Bank[RTC_DAY_OF_MONTH], 1, LastOfMonth, B) &&
      Increment(Bank[RTC_MONTH], 1, 12, B) && Increment(Bank[RTC_YEAR], 0, 99, B)) {
    Increment(Bank[RTC_CENTURY], 0, 99, B);
  }
}

bool AdvanceSeconds(CmosBank& Bank, CmosFormat Format, uint64_t Seconds) {
  const std::optional<sys_seconds> Then = DecodeTime(Bank, Format);
  if (!Then) {
    return false;
  }
  // Saved because EncodeTime overwrites the register with the date's true weekday.
  const uint8_t Weekday = Bank[RTC_DAY_OF_WEEK];
  const sys_seconds Now = *Then + seconds(Seconds);
  EncodeTime(Bank, Format, Now);
  // The weekday register counts days on from whatever it held, right or wrong.
  const int Days = static_cast<int>((floor<days>(Now) - floor<days>(*Then)).count());
  if (Days > 0) {
    const int Was = DecodeField(Weekday, Format.Binary);
    // A register holding 6 moved on by 3 days gives (5 + 3) % 7 + 1 = 2. An invalid one becomes 1
    // on the first day, as in NextWeekday, so 3 days give 3.
    const int Is = (Was >= 1 && Was <= 7) ? (Was - 1 + Days) % 7 + 1 : (Days - 1) % 7 + 1;
    Bank[RTC_DAY_OF_WEEK] = EncodeField(Is, Format.Binary);
  } else {
    Bank[RTC_DAY_OF_WEEK] = Weekday;
  }
  return true;
}

namespace {

// The values of a field (0 to Count - 1) whose encoding an alarm byte matches.
std::vector<int> AlarmValues(uint8_t Alarm, int Count, const std::function<uint8_t(int)>& Encode) {
  std::vector<int> Values;
  for (int V = 0; V < Count; ++V) {
    // Encoded bytes are compared, so an alarm byte that no value encodes to leaves the list empty
    // and the alarm can never match.
    if (Alarm >= kAlarmDontCare || Encode(V) == Alarm) {
      Values.push_back(V);
    }
  }
  return Values;
}

} // namespace

bool AlarmMatchesWithin(const CmosBank& Bank, CmosFormat Format, sys_seconds From,
                        uint64_t Seconds) {
  const auto Field = [&](int V) { return EncodeField(V, Format.Binary); };
  const std::vector<int> Hours =
      AlarmValues(Bank[RTC_HOURS_ALARM], 24, [&](int H) { return EncodeHour(H, Format); });
  const std::vector<int> Minutes = AlarmValues(Bank[RTC_MINUTES_ALARM], 60, Field);
  const std::vector<int> Secs = AlarmValues(Bank[RTC_SECONDS_ALARM], 60, Field);
  const uint8_t DateAlarm = Bank[RTC_STATUS_D] & RTC_STATUS_D_DATE_ALARM_MASK;
  if (Hours.empty() || Minutes.empty() || Secs.empty() || Seconds == 0) {
    return false;
  }
  // From itself is excluded and the end included: 60 seconds from 12:00:00 cover 12:00:01 to
  // 12:01:00.
  const sys_seconds First = From + 1s;
  const sys_seconds Last = From + seconds(Seconds);
  // Day by day, and within a day the alarm's minutes in ascending order, looking at the
  // seconds only of the minutes that overlap the stretch. A whole day inside the stretch whose
  // date matches has a match at once.
  for (sys_days Day = floor<days>(First); Day <= floor<days>(Last); Day += days(1)) {
    const auto DayOfMonth = static_cast<int>(static_cast<unsigned>(year_month_day(Day).day()));
    if (DateAlarm != 0 && Field(DayOfMonth) != DateAlarm) {
      continue;
    }
    for (int H : Hours) {
      for (int M : Minutes) {
        const sys_seconds Minute = Day + hours(H) + minutes(M);
        // Days, hours and minutes all ascend, so once one alarm minute starts after Last, the
        // later ones do too.
        if (Minute > Last) {
          return false;
        }
        if (Minute + 59s < First) {
          continue;
        }
        for (int S : Secs) {
          const sys_seconds At = Minute + seconds(S);
          if (At >= First && At <= Last) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

void Reformat(CmosBank& Bank, CmosFormat From, CmosFormat To) {
  for (uint8_t Index : {RTC_SECONDS, RTC_MINUTES, RTC_DAY_OF_WEEK, RTC_DAY_OF_MONTH, RTC_MONTH,
                        RTC_YEAR, RTC_CENTURY}) {
    Bank[Index] = EncodeField(DecodeField(Bank[Index], From.Binary), To.Binary);
  }
  Bank[RTC_HOURS] = EncodeHour(DecodeHour(Bank[RTC_HOURS], From), To);
  for (uint8_t Index : {RTC_SECONDS_ALARM, RTC_MINUTES_ALARM}) {
    // A don't-care byte must keep its value: 0xC0 decoded as BCD is 120, which in binary is 0x78
    // and no longer matches everything.
    if (Bank[Index] < kAlarmDontCare) {
      Bank[Index] = EncodeField(DecodeField(Bank[Index], From.Binary), To.Binary);
    }
  }
  if (Bank[RTC_HOURS_ALARM] < kAlarmDontCare) {
    Bank[RTC_HOURS_ALARM] = EncodeHour(DecodeHour(Bank[RTC_HOURS_ALARM], From), To);
  }
}

} // namespace sim
