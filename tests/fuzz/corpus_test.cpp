// Every input of the committed corpus, replayed on the host build: each runs with no finding.
// An input that once showed a finding joins the corpus when it is mended, so this is also the
// findings' regression test.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_run.h"
#include "tests/fuzz/input_text.h"
#include "tests/fuzz/platform_pool.h"

namespace {

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(CHIPSET_FUZZ_CORPUS)) {
    if (Entry.is_regular_file()) {
      Files.push_back(Entry.path());
    }
  }
  std::ranges::sort(Files);
  return Files;
}

class CorpusInput : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusInput, RunsWithoutFinding) {
  std::ifstream File(GetParam(), std::ios::binary);
  const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(File), {}};
  const fuzz::Input In = fuzz::Decode(Bytes);
  const fuzz::Outcome Result = fuzz::Run(In, fuzz::FreshPlatform(In));
  EXPECT_TRUE(Result.Findings.empty()) << fuzz::Describe(In) << fuzz::Describe(Result);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusInput, testing::ValuesIn(CorpusFiles()),
                         [](const auto& Info) {
                           std::string Name = Info.param.filename().string();
                           std::ranges::replace_if(
                               Name, [](char C) { return !std::isalnum(C); }, '_');
                           return Name;
                         });

} // namespace
