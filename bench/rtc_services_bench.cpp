// SPDX-License-Identifier: BSD-2-Clause-Patent
// The four clock services' common path on the simulated machine, per call: the number of port
// accesses (which must equal the minimum the algorithm needs, derived below), the simulated
// time those accesses take, and the host time of a call.
//
// The clock is frozen for the run, so that no call meets an update cycle: every call takes the
// common path, with the time zone cache loaded and the variables present.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/registers/rtc_registers.h"
#include "rtc/rtc_variables.h"
#include "sim/harness/platform.h"

namespace {

// Every clock register access is three port accesses: the index port read (to keep its NMI
// bit), the index port write and the data port access.
constexpr uint64_t kPortsPerRegister = 3;

// GetTime: the mode (status B), one status A read that finds no update in progress, the seven
// time reads of one pass (seconds, year, month, day, hour, minute, seconds) and the century.
constexpr uint64_t kGetTimeRegisters = 1 + 1 + 7 + 1;
// SetTime: the mode read of EnsureRtcMode, status B read and written to halt updates, the
// eight time registers (century, year, month, day, weekday, hour, minute, second), status B
// read and written to resume. The zone is the cached one, so no variable is written.
constexpr uint64_t kSetTimeRegisters = 1 + 2 + 8 + 2;
// GetWakeupTime: the mode, one status A read, the three alarm registers, status D, the month,
// status B (alarm enable), status C (pending), the year and the century.
constexpr uint64_t kGetWakeupRegisters = 1 + 1 + 3 + 1 + 1 + 1 + 1 + 2;
// SetWakeupTime with a time: the mode, the old status B, status B read and written to halt
// updates, status D read, the three alarm registers and status D written, status C read to
// clear the pending flag, and the one status B write that resumes the clock.
constexpr uint64_t kSetWakeupRegisters = 1 + 1 + 2 + 1 + 3 + 1 + 1 + 1;

EFI_TIME Time2024() {
  EFI_TIME Time = {};
  Time.Year = 2024;
  Time.Month = 2;
  Time.Day = 29;
  Time.Hour = 12;
  Time.Minute = 34;
  Time.Second = 56;
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return Time;
}

void Measure(benchmark::State& State, uint64_t MinimumRegisters,
             const std::function<EFI_STATUS(EFI_RUNTIME_SERVICES*)>& Call) {
  sim::Platform P;
  P.machine.cmos.SetTime(std::chrono::sys_days(std::chrono::year{2024} / 2 / 29) +
                         std::chrono::hours{12});
  if (P.StartDriver() != EFI_SUCCESS) {
    State.SkipWithError("the driver did not start");
    return;
  }
  EFI_RUNTIME_SERVICES* Runtime = P.Runtime();
  // Create "RTCALARM" and load every cache before measuring.
  BOOLEAN Enabled, Pending;
  EFI_TIME Alarm;
  Runtime->GetWakeupTime(&Enabled, &Pending, &Alarm);
  P.machine.cmos.Freeze();
  P.machine.trace.SetRecordLimit(0);
  P.machine.trace.Clear();
  P.machine.SetAccessBudget(UINT64_MAX / 2);

  const uint64_t SimulatedStart = P.machine.clock.Now();
  const auto HostStart = std::chrono::steady_clock::now();
  for (auto _ : State) {
    if (EFI_ERROR(Call(Runtime))) {
      State.SkipWithError("the call failed");
      return;
    }
  }
  const auto HostTime = std::chrono::steady_clock::now() - HostStart;

  const double Calls = static_cast<double>(State.iterations());
  const uint64_t Ports = P.machine.trace.Count(sim::Where{sim::AccessKind::Port, {}, {}});
  const double PortsPerCall = static_cast<double>(Ports) / Calls;
  State.counters["port_accesses"] = PortsPerCall;
  State.counters["minimum"] = static_cast<double>(MinimumRegisters * kPortsPerRegister);
  State.counters["sim_us"] =
      static_cast<double>(P.machine.clock.Now() - SimulatedStart) / 1000.0 / Calls;
  State.counters["host_ns"] =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(HostTime).count()) /
      Calls;
  if (Ports != MinimumRegisters * kPortsPerRegister * State.iterations()) {
    State.SkipWithError(
        ("port accesses per call " + std::to_string(PortsPerCall) + " differ from the minimum")
            .c_str());
  }
}

void BM_GetTime(benchmark::State& State) {
  Measure(State, kGetTimeRegisters, [](EFI_RUNTIME_SERVICES* Runtime) {
    EFI_TIME Time;
    return Runtime->GetTime(&Time, nullptr);
  });
}

void BM_SetTime(benchmark::State& State) {
  Measure(State, kSetTimeRegisters, [](EFI_RUNTIME_SERVICES* Runtime) {
    EFI_TIME Time = Time2024();
    return Runtime->SetTime(&Time);
  });
}

void BM_GetWakeupTime(benchmark::State& State) {
  Measure(State, kGetWakeupRegisters, [](EFI_RUNTIME_SERVICES* Runtime) {
    BOOLEAN Enabled, Pending;
    EFI_TIME Time;
    return Runtime->GetWakeupTime(&Enabled, &Pending, &Time);
  });
}

void BM_SetWakeupTime(benchmark::State& State) {
  Measure(State, kSetWakeupRegisters, [](EFI_RUNTIME_SERVICES* Runtime) {
    EFI_TIME Time = Time2024();
    return Runtime->SetWakeupTime(TRUE, &Time);
  });
}

BENCHMARK(BM_GetTime);
BENCHMARK(BM_SetTime);
BENCHMARK(BM_GetWakeupTime);
BENCHMARK(BM_SetWakeupTime);

} // namespace

BENCHMARK_MAIN();
