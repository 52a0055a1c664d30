// The platform each fuzz input runs on, freshly loaded with the firmware options it asks for.
#pragma once

#include "sim/platform.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// Both build a new platform for every input (the previous one is gone); Recording keeps the
// trace as every test does, Quiet turns it off, since no invariant of the fuzzer reads it.
enum class PlatformTrace { Recording, Quiet };

// The platform for In, as a fresh load would leave it.
sim::Platform& FreshPlatform(const Input& In, PlatformTrace Trace = PlatformTrace::Quiet);

} // namespace fuzz
