#include "tests/fuzz/platform_pool.h"

#include <optional>

#include "tests/fuzz/fuzz_run.h"

namespace fuzz {

sim::Platform& FreshPlatform(const Input& In, PlatformReset How) {
  static std::optional<sim::Platform> Current;
  Current.reset();
  sim::Platform& P = Current.emplace(OptionsFor(In));
  if (How == PlatformReset::Reload) {
    P.machine.trace.SetRecording(false);
  }
  return P;
}

} // namespace fuzz
