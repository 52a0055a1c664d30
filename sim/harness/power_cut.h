// SPDX-License-Identifier: BSD-2-Clause-Patent
// Power cuts on the simulated platform: what outlives one (the CMOS banks, kept by the
// battery, and the variables, kept in flash), carried over to a freshly built platform, and a
// cut at a chosen step of a run.
//
//   sim::NonVolatileState Kept;
//   {
//     sim::Platform Old;
//     Old.StartDriver();
//     sim::PowerCutter Cut(Old, 12);
//     try { Old.Runtime()->SetTime(&Time); } catch (const sim::PowerCut&) {}
//     Kept = sim::KeepNonVolatileState(Old);
//   }
//   sim::Platform Fresh;
//   sim::RestoreNonVolatileState(Fresh, Kept);
//   Fresh.StartDriver();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sim/firmware/variable_store.h"
#include "sim/harness/platform.h"

namespace sim {

struct NonVolatileState {
  std::array<uint8_t, 128> Cmos{};
  std::array<uint8_t, 256> ExtendedCmos{};
  std::vector<Variable> Variables;
};

NonVolatileState KeepNonVolatileState(Platform& P);
// Into a platform whose driver has not started yet, as power comes back.
void RestoreNonVolatileState(Platform& P, const NonVolatileState& State);

// Thrown where the power goes; the step it was thrown at is not made.
class PowerCut : public std::runtime_error {
public:
  explicit PowerCut(uint64_t At);
  uint64_t Step;
};

// While it lives, counts the steps of what runs on the platform and, when given CutBefore,
// cuts the power just before that step (counted from 0). A step is a port or memory-mapped
// access, or a SetVariable call: the store keeps each variable old or new, whole, so a cut
// "during" a SetVariable is one before it or one after it. Processor operations and the other
// firmware calls change nothing a cut keeps and are not steps.
class PowerCutter {
public:
  explicit PowerCutter(Platform& P, std::optional<uint64_t> CutBefore = std::nullopt);
  ~PowerCutter();
  PowerCutter(const PowerCutter&) = delete;
  PowerCutter& operator=(const PowerCutter&) = delete;

  uint64_t Steps() const { return steps_; }

private:
  void Step();

  Platform& p_;
  std::optional<uint64_t> cut_before_;
  uint64_t steps_ = 0;
};

} // namespace sim
