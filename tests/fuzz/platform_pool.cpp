// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/platform_pool.h"

#include <optional>

#include "tests/fuzz/fuzz_run.h"

namespace fuzz {

// Keeps one platform between calls, so each call replaces the state that an earlier returned
// reference shows.
sim::Platform& FreshPlatform(const Input& In, PlatformTrace Trace, PlatformBuild Build) {
  static std::optional<sim::Platform> Current;
  // The first call constructs even for Reset, as there is nothing to put back yet.
  if (Current && Build == PlatformBuild::Reset) {
    Current->PowerOn(OptionsFor(In));
  } else {
    Current.reset();
    Current.emplace(OptionsFor(In));
  }
  if (Trace == PlatformTrace::Quiet) {
    Current->machine.trace.SetRecording(false);
  }
  return *Current;
}

} // namespace fuzz
