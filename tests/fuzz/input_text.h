// SPDX-License-Identifier: BSD-2-Clause-Patent
// Decoded inputs in words, for the findings the fuzzer writes and for the corpus test's
// failure messages.
#pragma once

#include <string>

#include "sim/text/calendar_text.h"
#include "sim/text/status_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

using sim::StatusText;
using sim::TimeText;

// One call with its arguments: "SetTime(2024-02-29 12:00:00 tz=0 dst=0) IF=0 TPL=8".
std::string CallText(const Call& C);

// The pool's function of that index: "notify#3".
std::string NotifyText(size_t Function);

// The whole input, one line per item.
std::string Describe(const Input& In);

} // namespace fuzz
