// Fuzz inputs per second on one worker, the platform of each input with its trace recording
// (as the tests have it) and with the trace off (as the fuzz target has it). Both run the same
// inputs through the same invariants, in alternating slices of one run, in the fuzz build
// (clang, coverage instrumentation, ASan and UBSan), so that the figures are what a fuzzing
// worker sees.
//
//   fuzz_input_bench CORPUS_DIR [SECONDS]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_run.h"
#include "tests/fuzz/platform_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Tally {
  uint64_t Inputs = 0;
  Clock::duration Time{};
};

void RunSlice(const std::vector<fuzz::Input>& Inputs, fuzz::PlatformTrace Trace,
              Clock::duration For, Tally& Into) {
  const Clock::time_point Start = Clock::now();
  while (Clock::now() - Start < For) {
    for (const fuzz::Input& In : Inputs) {
      fuzz::Run(In, fuzz::FreshPlatform(In, Trace));
    }
    Into.Inputs += Inputs.size();
  }
  Into.Time += Clock::now() - Start;
}

double PerSecond(const Tally& T) {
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
  for (const auto& Entry : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream File(Entry.path(), std::ios::binary);
    const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(File), {}};
    Inputs.push_back(fuzz::Decode(Bytes));
  }
  if (Inputs.empty()) {
    std::fprintf(stderr, "no inputs in %s\n", argv[1]);
    return 2;
  }

  constexpr int kSlices = 10;
  const auto Slice = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(Seconds / 2 / kSlices));
  Tally Recording, Quiet;
  for (int I = 0; I < kSlices; ++I) {
    RunSlice(Inputs, fuzz::PlatformTrace::Recording, Slice, Recording);
    RunSlice(Inputs, fuzz::PlatformTrace::Quiet, Slice, Quiet);
  }
  std::printf("%zu inputs, %d alternating slices of %.2f s each way\n", Inputs.size(), kSlices,
              Seconds / 2 / kSlices);
  std::printf("trace recording: %10.0f inputs/s\n", PerSecond(Recording));
  std::printf("trace off:       %10.0f inputs/s\n", PerSecond(Quiet));
  std::printf("speed-up: %.2fx\n", PerSecond(Quiet) / PerSecond(Recording));
  return 0;
}
