// SPDX-License-Identifier: BSD-2-Clause-Patent
// A chipset-sim run as a waveform (a VCD file): one signal per register an engineer follows,
// taken from the recorded accesses, the platform's state, and the step running.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sim/machine/access.h"
#include "tools/chipset_sim/run_end.h"

namespace chipset_sim {

struct StepMark {
  uint64_t Time; // when the step began, simulated nanoseconds
  std::string Text;
};

struct WaveformRun {
  std::span<const sim::Access> Accesses; // as recorded, in order
  uint64_t Unrecorded = 0;               // accesses counted past the recording limit
  std::vector<uint64_t> WindowBases;     // where the chipset window answered during the run
  std::vector<StepMark> Steps;
  std::optional<RunStop> Stop;
  uint64_t End = 0; // the simulated time when the run ended
};

// Port signals show the last value on the bus at their port, read or written; the PM timer
// the last value read; a wide access sets every register its bytes reach. A run that stopped
// the platform ends 1 us after the stop, so that the state it stopped in shows.
void WriteWaveform(const WaveformRun& Run, std::ostream& Out);

} // namespace chipset_sim
