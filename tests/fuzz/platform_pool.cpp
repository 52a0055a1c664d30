#include "tests/fuzz/platform_pool.h"

#include <optional>

#include "tests/fuzz/fuzz_run.h"

namespace fuzz {

sim::Platform& FreshPlatform(const Input& In) {
  static std::optional<sim::Platform> Current;
  Current.reset();
  return Current.emplace(OptionsFor(In));
}

} // namespace fuzz
