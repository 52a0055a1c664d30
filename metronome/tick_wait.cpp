// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "metronome/tick_wait.h"

#include "platform/chipset_io.h"
#include "platform/registers/chipset_window.h"

// One tick is 100 ns.
EFI_METRONOME_ARCH_PROTOCOL MetronomeProtocol = {WaitForTick, 1};

namespace {

// 3.58 counts per microsecond stands for the timer's 3.579545 MHz.
constexpr UINT64 PM_TIMER_COUNTS_PER_100_US = 358;

inline UINT32 ReadPmTimer() {
  return ReadRegister(WINDOW_PM_TIMER);
}

} // namespace

EFI_STATUS EFIAPI WaitForTick(EFI_METRONOME_ARCH_PROTOCOL* This, UINT32 TickNumber) {
  // A caller that passes no instance means this one, the only instance there is.
  const UINT32 TickPeriod = This != nullptr ? This->TickPeriod : MetronomeProtocol.TickPeriod;
  // The product is taken modulo 2^32, as the protocol's 32-bit fields give it.
  const UINT32 HundredsOfNs = TickPeriod * TickNumber;
  return PmTimerWait(HundredsOfNs / 10);
}

EFI_STATUS PmTimerWait(UINT64 Microseconds) {
  // At most 0xFFFFFFFF / 10 microseconds arrive, so Counts stays below 2^32 and at most one
  // wrap of the counter lies ahead.
  const UINT64 Counts = Microseconds * PM_TIMER_COUNTS_PER_100_US / 100;
  const UINT32 Start = ReadPmTimer();
  const UINT32 Target = static_cast<UINT32>(Start + Counts);
  UINT32 WrapsAhead = (Start + Counts) >> 32 != 0 ? 1 : 0;

  UINT32 Last = Start;
  while (WrapsAhead != 0) {
    const UINT32 Now = ReadPmTimer();
    if (Now < Last) {
      --WrapsAhead;
    }
    Last = Now;
  }

  while (Last < Target) {
    const UINT32 Now = ReadPmTimer();
    if (Now < Last) {
      break; // a further wrap: the target lies behind us
    }
    Last = Now;
  }
  return EFI_SUCCESS;
}
