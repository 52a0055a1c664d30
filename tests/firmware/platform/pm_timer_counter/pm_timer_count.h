// SPDX-License-Identifier: BSD-2-Clause-Patent
// The count of the chipset's ACPI power-management timer for a span of host time, and the
// shared-memory file in which the test platform keeps it at the window's timer offset.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace pm_timer {

inline constexpr std::uint64_t FrequencyHz = 3579545;
inline constexpr std::uint32_t TimerOffset = 0x808; // within the chipset window
inline constexpr std::size_t FileSize = 4096;       // the window page the BAR maps

// floor(Elapsed x 3,579,545 / 10^9) mod 2^32, exact for any span a run can reach.
constexpr std::uint32_t CountsIn(std::chrono::nanoseconds Elapsed) {
  constexpr std::uint64_t NanosecondsPerSecond = 1'000'000'000;
  auto Nanoseconds = static_cast<std::uint64_t>(Elapsed.count());
  std::uint64_t Whole = Nanoseconds / NanosecondsPerSecond * FrequencyHz;
  std::uint64_t Part = Nanoseconds % NanosecondsPerSecond * FrequencyHz / NanosecondsPerSecond;
  return static_cast<std::uint32_t>(Whole + Part);
}

// The file mapped shared, as the machine's device maps it: created (and grown) to FileSize
// where it is smaller, never shrunk, and left in place when closed.
class TimerFile {
public:
  explicit TimerFile(const std::filesystem::path& Path);
  ~TimerFile();
  TimerFile(const TimerFile&) = delete;
  TimerFile& operator=(const TimerFile&) = delete;

  std::uint32_t Read() const;
  void Store(std::uint32_t Count);

private:
  std::uint32_t* Timer;
  void* Mapping;
};

} // namespace pm_timer
