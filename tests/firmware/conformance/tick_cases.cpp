// SPDX-License-Identifier: BSD-2-Clause-Patent
// The driver's Metronome in real firmware: WaitForTick timed against a clock the driver does
// not use, the machine's own ACPI PM timer. The longest of a case's waits lasts at least what
// the driver computes (less one count, and the interval at which the test platform's host
// program updates the counter the driver spins on), and the shortest not beyond twice the
// request and a fixed allowance; a wait too short or too long by fault is so every time. A
// busy host moves single waits either way: stopping the guest lengthens one, and stopping the
// program between its reading of the host's clock and its store publishes a count already
// old, which shortens the wait that starts on it by as long. Each wait is still held to the
// lower bound less that allowance. Each wait starts right after the counter has stepped, so
// that a count up to an interval old does not shorten it. The figures are printed as BENCH
// lines for the accuracy benchmark.
#include "board/board_settings.h"
#include "platform/hardware.h"
#include "platform/registers/chipset_window.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/driver_image.h"

namespace {

// The machine's ACPI PM timer: 24 bits at 3.579545 MHz, at offset 8 of the PM block that the
// firmware places at 0x600.
constexpr UINT16 MachinePmTimerPort = 0x608;
constexpr UINT32 MachinePmTimerMask = 0xFFFFFF;
constexpr UINT64 CountsPerSecond = 3579545;
constexpr UINT64 TicksPerSecond = 10000000; // ticks of 100 ns

// The host program stores the count every 100 us: the counter the driver reads can lag the
// host's time by that much.
constexpr INT64 UpdateIntervalCounts = 358;
// Port reads, the call and a host that deschedules the guest for a moment, in counts (20 ms).
constexpr INT64 LateAllowanceCounts = CountsPerSecond / 50;
// How old a count the host program publishes may be when a busy host stopped it before its
// store (up to 4 ms seen with eight QEMUs on two cores), in counts (20 ms).
constexpr INT64 StaleCountAllowanceCounts = CountsPerSecond / 50;
constexpr UINTN Repetitions = 3;
// How long the window's counter may stand still before the platform counts as broken (0.1 s).
constexpr UINT32 StepTimeoutCounts = CountsPerSecond / 10;

struct TickCase {
  const char* Case;
  UINT32 Ticks;
};

const TickCase Cases[] = {
    {"tick.wait_0", 0},
    {"tick.wait_9", 9},
    {"tick.wait_10", 10},
    {"tick.wait_10000", 10000},
    {"tick.wait_10000000", 10000000},
};

UINT32 ReadMachineTimer() {
  return IoRead32(MachinePmTimerPort) & MachinePmTimerMask;
}

// The counts the driver waits for: ticks to microseconds, microseconds at 3.58 counts each.
INT64 DriverCounts(UINT32 Ticks) {
  return static_cast<INT64>(UINT64{Ticks / 10} * 358 / 100);
}

INT64 RequestedCounts(UINT32 Ticks) {
  return static_cast<INT64>(UINT64{Ticks} * CountsPerSecond / TicksPerSecond);
}

UINT32 Elapsed(UINT32 Since) {
  return (ReadMachineTimer() - Since) & MachinePmTimerMask;
}

// Waits for the window's counter to step, so that the wait that follows starts on a fresh
// count rather than one up to an update interval old. False if it does not step at all.
bool AtCounterStep() {
  const uintptr_t Counter = BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset;
  const UINT32 Seen = MmioRead32(Counter);
  const UINT32 Since = ReadMachineTimer();
  while (MmioRead32(Counter) == Seen) {
    if (Elapsed(Since) > StepTimeoutCounts) {
      return false;
    }
  }
  return true;
}

// The wait's length on the machine's timer, or -1 where the window's counter stands still.
INT64 TimeWait(EFI_METRONOME_ARCH_PROTOCOL* Metronome, UINT32 Ticks, EFI_STATUS& Status) {
  if (!AtCounterStep()) {
    return -1;
  }
  const UINT32 Start = ReadMachineTimer();
  Status = Metronome->WaitForTick(Metronome, Ticks);
  return Elapsed(Start);
}

// Measured / Requested with four decimals.
Line& Ratio(Line& Out, INT64 Measured, INT64 Requested) {
  INT64 Scaled = Measured * 10000 / Requested;
  Out.Decimal(Scaled / 10000).Text(".");
  for (INT64 Digit = 1000; Digit > 0; Digit /= 10) {
    Out.Decimal(Scaled / Digit % 10);
  }
  return Out;
}

void RunCase(EFI_METRONOME_ARCH_PROTOCOL* Metronome, const TickCase& Each) {
  const INT64 Shortest = DriverCounts(Each.Ticks) - 1 - UpdateIntervalCounts;
  const INT64 Longest = 2 * RequestedCounts(Each.Ticks) + LateAllowanceCounts;
  INT64 Least = Longest + 1;
  INT64 Most = -1;
  bool Passed = true;
  for (UINTN Round = 0; Round < Repetitions; ++Round) {
    EFI_STATUS Status = EFI_SUCCESS;
    INT64 Took = TimeWait(Metronome, Each.Ticks, Status);
    Passed = Passed && Took >= 0 && Status == EFI_SUCCESS &&
             Took >= Shortest - StaleCountAllowanceCounts;
    Least = Took < Least ? Took : Least;
    Most = Took > Most ? Took : Most;
  }
  Passed = Passed && Most >= Shortest && Least <= Longest;
  Line Out;
  Out.Text("BENCH ").Text(Each.Case).Text(": requested ").Decimal(RequestedCounts(Each.Ticks));
  Out.Text(" counts, driver waits ").Decimal(DriverCounts(Each.Ticks)).Text(", measured ");
  Out.Decimal(Least).Text("-").Decimal(Most).Text(" on port 0x608");
  if (RequestedCounts(Each.Ticks) != 0) {
    Ratio(Out.Text(", ratio "), Least, RequestedCounts(Each.Ticks)).Text("-");
    Ratio(Out, Most, RequestedCounts(Each.Ticks));
  }
  Out.Print();
  if (!Check(Each.Case, Passed)) {
    Line Why;
    Why.Text("  bounds ").Decimal(Shortest).Text("-").Decimal(Longest);
    Why.Text(" counts, each wait from ").Decimal(Shortest - StaleCountAllowanceCounts).Print();
  }
}

} // namespace

void RunTickCases() {
  DriverImage Driver;
  if (!Check("tick.driver_metronome_found", FindDriverImages(Driver) == 1)) {
    return;
  }
  for (const TickCase& Each : Cases) {
    RunCase(Driver.Metronome, Each);
  }
}
