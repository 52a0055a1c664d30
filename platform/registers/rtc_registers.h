// SPDX-License-Identifier: BSD-2-Clause-Patent
// The MC146818-style CMOS clock's registers: bytes of CMOS bank 0, read and written through
// platform/chipset_io.h.
#pragma once

#include <stdint.h>

#include "platform/registers/register_types.h"

// Time and date registers (BCD in the driver's mode).
inline constexpr CmosRegister RTC_SECONDS{0x00};
inline constexpr CmosRegister RTC_SECONDS_ALARM{0x01};
inline constexpr CmosRegister RTC_MINUTES{0x02};
inline constexpr CmosRegister RTC_MINUTES_ALARM{0x03};
inline constexpr CmosRegister RTC_HOURS{0x04};
inline constexpr CmosRegister RTC_HOURS_ALARM{0x05};
inline constexpr CmosRegister RTC_DAY_OF_WEEK{0x06}; // 1 = Sunday to 7 = Saturday
inline constexpr CmosRegister RTC_DAY_OF_MONTH{0x07};
inline constexpr CmosRegister RTC_MONTH{0x08};
inline constexpr CmosRegister RTC_YEAR{0x09}; // year within the century
inline constexpr CmosRegister RTC_CENTURY{0x32};

// Status register A.
inline constexpr CmosRegister RTC_STATUS_A{0x0A};
inline constexpr uint8_t RTC_STATUS_A_UIP = 0x80; // update in progress (read-only)
// 32.768 kHz time base running, periodic rate 1,024 Hz.
inline constexpr uint8_t RTC_STATUS_A_DEFAULT = 0x26;

// Status register B.
inline constexpr CmosRegister RTC_STATUS_B{0x0B};
inline constexpr uint8_t RTC_STATUS_B_SET = 0x80;  // updates halted
inline constexpr uint8_t RTC_STATUS_B_PIE = 0x40;  // periodic interrupt enable
inline constexpr uint8_t RTC_STATUS_B_AIE = 0x20;  // alarm interrupt enable
inline constexpr uint8_t RTC_STATUS_B_UIE = 0x10;  // update-ended interrupt enable
inline constexpr uint8_t RTC_STATUS_B_SQWE = 0x08; // square wave enable
inline constexpr uint8_t RTC_STATUS_B_DM = 0x04;   // binary data mode (clear: BCD)
inline constexpr uint8_t RTC_STATUS_B_24HR = 0x02; // 24-hour mode
inline constexpr uint8_t RTC_STATUS_B_DSE = 0x01;  // daylight-saving adjustment

// Status register C: interrupt flags, cleared by reading the register.
inline constexpr CmosRegister RTC_STATUS_C{0x0C};
inline constexpr uint8_t RTC_STATUS_C_IRQF = 0x80;
inline constexpr uint8_t RTC_STATUS_C_PF = 0x40;
inline constexpr uint8_t RTC_STATUS_C_AF = 0x20; // alarm flag
inline constexpr uint8_t RTC_STATUS_C_UF = 0x10;

// Status register D: bits 0-5 hold the day-of-month alarm as two BCD digits.
inline constexpr CmosRegister RTC_STATUS_D{0x0D};
inline constexpr uint8_t RTC_STATUS_D_VRT = 0x80; // valid RAM and time
inline constexpr uint8_t RTC_STATUS_D_DATE_ALARM_MASK = 0x3F;
