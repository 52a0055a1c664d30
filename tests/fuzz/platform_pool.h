// The platform each fuzz input runs on, freshly loaded with the firmware options it asks for.
#pragma once

#include "sim/platform.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// The platform for In, as a fresh load would leave it; the previous one is gone.
sim::Platform& FreshPlatform(const Input& In);

} // namespace fuzz
