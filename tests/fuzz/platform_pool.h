// The platform each fuzz input runs on, freshly loaded with the firmware options it asks for.
#pragma once

#include "sim/platform.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// Rebuild makes a new platform with the trace recording, as every test does; Reload puts the
// one kept from the previous input back to its state at power-on, with the trace off, which
// the fuzzer's invariants do not need.
enum class PlatformReset { Rebuild, Reload };

// The platform for In, as a fresh load would leave it; the previous one is gone.
sim::Platform& FreshPlatform(const Input& In, PlatformReset How = PlatformReset::Reload);

} // namespace fuzz
