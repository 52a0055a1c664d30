// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the on-board check finds before its cases run and puts back after them: the clock, the
// alarm's registers and the driver's variables "EfiTime" and "RTCALARM".
#pragma once

#include "platform/uefi/uefi_time.h"

struct KeptVariable {
  const CHAR16* Name;
  const char* Text; // the name, for the console
  bool Present;
  UINT32 Attributes;
  UINTN Size;
  UINT8 Data[64];
};

class FoundState {
public:
  // Reads all of it, at the moment the clock's second turns over; prints what it found, and
  // on a line of its own what it cannot keep. False when the cases may not change the clock,
  // the alarm or the variables, since they could not be put back.
  bool Record();
  // Puts it all back, the clock advanced by the time that passed as the window's PM timer
  // (the Metronome's time base) measured it; says so on a line of its own for each part it
  // cannot put back. True when everything is as it was found.
  bool PutBack();

private:
  EFI_TIME Clock = {};
  UINT32 TimerAtClock = 0;      // the PM timer's count when Clock's second began
  UINT8 AlarmRegisters[5] = {}; // seconds, minutes and hours alarm, status B, status D
  KeptVariable Variables[2] = {{u"EfiTime", "EfiTime", false, 0, 0, {}},
                               {u"RTCALARM", "RTCALARM", false, 0, 0, {}}};
};
