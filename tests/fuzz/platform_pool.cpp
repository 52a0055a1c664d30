#include "tests/fuzz/platform_pool.h"

#include <optional>

#include "tests/fuzz/fuzz_run.h"

namespace fuzz {

sim::Platform& FreshPlatform(const Input& In, PlatformTrace Trace) {
  static std::optional<sim::Platform> Current;
  Current.reset();
  sim::Platform& P = Current.emplace(OptionsFor(In));
  if (Trace == PlatformTrace::Quiet) {
    P.machine.trace.SetRecording(false);
  }
  return P;
}

} // namespace fuzz
