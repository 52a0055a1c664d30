// SPDX-License-Identifier: BSD-2-Clause-Patent
// Every input of the committed corpus, replayed on the host build: each runs with no finding.
// An input that once showed a finding joins the corpus when it is mended, so this is also the
// findings' regression test.
#include <gtest/gtest.h>

#include "tests/fuzz/corpus_files.h"
#include "tests/fuzz/fuzz_run.h"
#include "tests/fuzz/input_text.h"
#include "tests/fuzz/platform_pool.h"

namespace {

class CorpusInput : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusInput, RunsWithoutFinding) {
  const fuzz::Input In = fuzz::ReadInput(GetParam());
  const fuzz::Outcome Result = fuzz::Run(In, fuzz::FreshPlatform(In));
  EXPECT_TRUE(Result.Findings.empty()) << fuzz::Describe(In) << fuzz::Describe(Result);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusInput,
                         testing::ValuesIn(fuzz::CorpusFiles(CHIPSET_FUZZ_CORPUS)),
                         [](const auto& Info) { return fuzz::TestNameOf(Info.param); });

} // namespace
