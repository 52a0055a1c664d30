// SPDX-License-Identifier: BSD-2-Clause-Patent
// The platform each fuzz input runs on, freshly loaded with the firmware options it asks for.
#pragma once

#include "sim/harness/platform.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// Recording keeps the trace as every test does, Quiet turns it off, since no invariant of the
// fuzzer reads it.
enum class PlatformTrace { Recording, Quiet };

// Reset puts the one platform kept here back to power-on in place, as the fuzz target has it;
// Construct builds a new one for each input (the previous one is gone), as the tests do.
enum class PlatformBuild { Reset, Construct };

// The platform for In, as a fresh load would leave it.
sim::Platform& FreshPlatform(const Input& In, PlatformTrace Trace = PlatformTrace::Quiet,
                             PlatformBuild Build = PlatformBuild::Reset);

} // namespace fuzz
