// SPDX-License-Identifier: BSD-2-Clause-Patent
// The simulated machine's time: nanoseconds since power-on. Nothing moves it but the bus (each
// access costs a fixed time) and tests (a stall of the processor, as an SMI would cause), so
// every run is deterministic.
#pragma once

#include <cstdint>

namespace sim {

inline constexpr uint64_t kMicrosecond = 1'000;
inline constexpr uint64_t kMillisecond = 1'000'000;
inline constexpr uint64_t kSecond = 1'000'000'000;

class VirtualClock {
public:
  uint64_t Now() const { return now_; }
  void Advance(uint64_t Nanoseconds) { now_ += Nanoseconds; }

private:
  uint64_t now_ = 0;
};

} // namespace sim
