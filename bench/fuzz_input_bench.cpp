// SPDX-License-Identifier: BSD-2-Clause-Patent
// Fuzz inputs per second on one worker, three ways: a new platform for each input with its
// trace recording (as the tests have it), a new one with the trace off, and the one platform
// put back to power-on in place with the trace off (as the fuzz target has it). All run the
// same inputs through the same invariants, in alternating slices of one run, in the fuzz build
// (clang, coverage instrumentation, ASan and UBSan), so that the figures are what a fuzzing
// worker sees.
//
//   fuzz_input_bench CORPUS_DIR [SECONDS]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/corpus_files.h"
#include "tests/fuzz/fuzz_run.h"
#include "tests/fuzz/platform_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Way {
  const char* Name;
  fuzz::PlatformTrace Trace;
  fuzz::PlatformBuild Build;
  uint64_t Inputs = 0;
  Clock::duration Time{};
};

void RunSlice(const std::vector<fuzz::Input>& Inputs, Clock::duration For, Way& Into) {
  const Clock::time_point Start = Clock::now();
  while (Clock::now() - Start < For) {
    for (const fuzz::Input& In : Inputs) {
      fuzz::Run(In, fuzz::FreshPlatform(In, Into.Trace, Into.Build));
    }
    Into.Inputs += Inputs.size();
  }
  Into.Time += Clock::now() - Start;
}

double PerSecond(const Way& T) {
  return static_cast<double>(T.Inputs) / std::chrono::duration<double>(T.Time).count();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [SECONDS]\n", argv[0]);
    return 2;
  }
  const double Seconds = argc > 2 ? std::stod(argv[2]) : 20.0;
  std::vector<fuzz::Input> Inputs;
  for (const std::filesystem::path& File : fuzz::CorpusFiles(argv[1])) {
    Inputs.push_back(fuzz::ReadInput(File));
  }
  if (Inputs.empty()) {
    std::fprintf(stderr, "no inputs in %s\n", argv[1]);
    return 2;
  }

  Way Ways[] = {
      {"new platform, trace recording", fuzz::PlatformTrace::Recording,
       fuzz::PlatformBuild::Construct},
      {"new platform, trace off", fuzz::PlatformTrace::Quiet, fuzz::PlatformBuild::Construct},
      {"platform reset, trace off", fuzz::PlatformTrace::Quiet, fuzz::PlatformBuild::Reset},
  };
  constexpr int kSlices = 10;
  const double SliceSeconds = Seconds / std::size(Ways) / kSlices;
  const auto Slice =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(SliceSeconds));
  for (int I = 0; I < kSlices; ++I) {
    for (Way& W : Ways) {
      RunSlice(Inputs, Slice, W);
    }
  }
  std::printf("%zu inputs, %d alternating slices of %.2f s each way\n", Inputs.size(), kSlices,
              SliceSeconds);
  for (const Way& W : Ways) {
    std::printf("%-30s %10.0f inputs/s  %.2fx\n", W.Name, PerSecond(W),
                PerSecond(W) / PerSecond(Ways[0]));
  }
  return 0;
}
