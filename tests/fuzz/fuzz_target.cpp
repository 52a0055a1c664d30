// SPDX-License-Identifier: BSD-2-Clause-Patent
// The libFuzzer entry: each input is decoded, run on a freshly loaded platform and checked.
// A finding prints the decoded input and what broke, between "--- finding" and "--- end", and
// aborts, so that libFuzzer keeps the input as an artifact; running the fuzzer on that file
// prints the same again.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_run.h"
#include "tests/fuzz/input_text.h"
#include "tests/fuzz/platform_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fuzz::Input In = fuzz::Decode({Data, Size});
  const fuzz::Outcome Result = fuzz::Run(In, fuzz::FreshPlatform(In));
  if (!Result.Findings.empty()) {
    std::fprintf(stderr, "--- finding\n%s%s--- end\n", fuzz::Describe(In).c_str(),
                 fuzz::Describe(Result).c_str());
    std::abort();
  }
  return 0;
}
