// SPDX-License-Identifier: BSD-2-Clause-Patent
// pm-timer-counter: the test platform's power-management timer. QEMU maps the file into the
// guest as a PCI device's memory BAR, which the platform's window driver moves to the chipset
// window; this program keeps the timer's count at offset 0x808 of the file, in host time.
//
//   pm-timer-counter FILE [--interval-us N]
//
// The count goes on from the value found in the file, so a restart never moves it back. The
// program ends on SIGTERM or SIGINT, and with the process that started it, so that a test
// killed at its bound leaves no counter behind.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "tests/firmware/platform/pm_timer_counter/pm_timer_count.h"

namespace {

volatile std::sig_atomic_t Stopping = 0;

void Stop(int) {
  Stopping = 1;
}

} // namespace

int main(int argc, char** argv) {
  CLI::App App{"Keep the ACPI PM timer's count at offset 0x808 of a shared-memory file."};
  std::string Path;
  unsigned IntervalMicroseconds = 100;
  App.add_option("file", Path, "the file QEMU's memory backend maps")->required();
  App.add_option("--interval-us", IntervalMicroseconds,
                 "sleep between stores, bounding the CPU cost (the count steps once per "
                 "interval)")
      ->check(CLI::Range(0u, 100000u))
      ->capture_default_str();
  CLI11_PARSE(App, argc, argv);

  // The kernel would otherwise let each sleep run 50 us late to batch wake-ups, and the count
  // would step half as often again as asked.
  prctl(PR_SET_TIMERSLACK, 1UL);
  pid_t Parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != Parent) {
    return 0; // the parent ended before the request took hold
  }
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);

  try {
    pm_timer::TimerFile File(Path);
    const std::uint32_t From = File.Read();
    const auto Start = std::chrono::steady_clock::now();
    const std::chrono::microseconds Interval(IntervalMicroseconds);
    File.Store(From);
    std::printf("pm-timer-counter: %s counting at %llu Hz from 0x%08X, a store every %u us\n",
                Path.c_str(), static_cast<unsigned long long>(pm_timer::FrequencyHz), From,
                IntervalMicroseconds);
    std::fflush(stdout);
    auto StoreNow = [&] {
      File.Store(From + pm_timer::CountsIn(std::chrono::steady_clock::now() - Start));
    };
    while (Stopping == 0) {
      StoreNow();
      std::this_thread::sleep_for(Interval);
    }
    // The last store of the loop can be up to an interval old; the file keeps the count as it
    // stood at the stop, which a restart goes on from.
    StoreNow();
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "pm-timer-counter: %s\n", Error.what());
    return 1;
  }
  return 0;
}
