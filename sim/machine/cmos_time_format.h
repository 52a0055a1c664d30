// SPDX-License-Identifier: BSD-2-Clause-Patent
// How the CMOS clock holds its time: BCD or binary bytes, 12- or 24-hour hours (bit 7 = PM in
// 12-hour mode), and the calendar arithmetic of its once-a-second update. The calendar is
// std::chrono's, which also serves tests as the oracle.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace sim {

using CmosBank = std::array<uint8_t, 128>;

// Alarm bytes 0xC0-0xFF match any value of their time register.
inline constexpr uint8_t kAlarmDontCare = 0xC0;

struct CmosFormat {
  bool Binary; // status B bit 2
  bool Hour24; // status B bit 1
};

CmosFormat FormatOf(uint8_t StatusB);

// Lenient decoding, as the update logic sees a byte: a BCD nibble above 9 counts as its value,
// so a byte that is no valid field reads out of range and carries.
int DecodeField(uint8_t Byte, bool Binary);
uint8_t EncodeField(int Value, bool Binary);
// 0 to 23, or 24 and above for a byte that holds no valid hour.
int DecodeHour(uint8_t Byte, CmosFormat Format);
uint8_t EncodeHour(int Hour, CmosFormat Format);

// The time the registers hold, or nothing when they hold no valid date and time.
std::optional<std::chrono::sys_seconds> DecodeTime(const CmosBank& Bank, CmosFormat Format);
// Writes seconds to century, with the weekday (1 = Sunday) of the date.
void EncodeTime(CmosBank& Bank, CmosFormat Format, std::chrono::sys_seconds Time);

// The update: one second on, carrying into minutes, hours, the day (and the weekday register),
// month, year and century. A field that does not carry keeps its byte, valid or not; a field
// out of range carries as if at its maximum, so invalid contents settle into a valid time.
void AdvanceOneSecond(CmosBank& Bank, CmosFormat Format);
// The same for many seconds of a valid clock at once. Returns false, changing nothing, when
// the registers hold no valid time.
bool AdvanceSeconds(CmosBank& Bank, CmosFormat Format, uint64_t Seconds);

// Whether the alarm registers (seconds, minutes, hours, and the date alarm in status D's low
// six bits, 0 for any day) match the clock at some whole second after From up to From + Seconds,
// as the update compares them: byte for byte with the time registers in Format, a byte of
// kAlarmDontCare or more matching anything.
bool AlarmMatchesWithin(const CmosBank& Bank, CmosFormat Format, std::chrono::sys_seconds From,
                        uint64_t Seconds);

// Re-encodes the time and alarm registers, as a clock left in another mode would hold them.
void Reformat(CmosBank& Bank, CmosFormat From, CmosFormat To);

} // namespace sim
