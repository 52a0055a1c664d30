// SPDX-License-Identifier: BSD-2-Clause-Patent
// The fuzz target puts one platform back to power-on between inputs instead of building a new
// one. Whatever input ran before, the next must run exactly as on a new platform: each input B
// of the committed corpus, run on the reset platform after each input A of it, leaves the
// whole outcome (result, trace, firmware calls, variables, CMOS, POST and status codes, time
// and processor state) that B leaves on a newly constructed platform.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/firmware/guid.h"
#include "tests/fuzz/corpus_files.h"
#include "tests/fuzz/fuzz_run.h"
#include "tests/fuzz/platform_pool.h"

namespace {

const std::vector<std::filesystem::path>& Files() {
  static const std::vector<std::filesystem::path> All = fuzz::CorpusFiles(CHIPSET_FUZZ_CORPUS);
  return All;
}

std::string Format(const char* Pattern, auto... Values) {
  char Line[256];
  std::snprintf(Line, sizeof Line, Pattern, Values...);
  return Line;
}

// A firmware call's argument as the comparison keeps it. Host addresses (the firmware's tables,
// events and handles, the caller's buffers) differ from one platform to the next, so each value
// above 32 bits stands for the order in which it first appeared; the chipset window's physical
// address and every size, status and flag are kept as they are.
class ArgumentNames {
public:
  std::string Of(UINT64 Value) {
    if (Value <= UINT32_MAX) {
      return Format("%" PRIx64, Value);
    }
    const auto [It, New] = seen_.try_emplace(Value, seen_.size());
    return Format("address#%zu", It->second);
  }

private:
  std::map<UINT64, size_t> seen_;
};

// Everything an input leaves behind, one line per fact, in an order that makes the first
// difference readable.
std::vector<std::string> OutcomeOf(const fuzz::Outcome& Result, sim::Platform& P) {
  std::vector<std::string> Lines;
  Lines.push_back("ending: " + Result.Ending);
  for (const fuzz::Finding& F : Result.Findings) {
    Lines.push_back("finding: " + F.Invariant + ": " + F.Detail);
  }
  for (const sim::Access& A : P.machine.trace.Records()) {
    Lines.push_back(Format("access t=%" PRIu64 " kind=%d dir=%d width=%d at=%" PRIx64
                           " value=%" PRIx64 " IF=%d",
                           A.Time, static_cast<int>(A.Kind), static_cast<int>(A.Dir), A.Width,
                           A.Address, A.Value, A.InterruptsEnabled));
  }
  ArgumentNames Names;
  for (const sim::CallRecord& C : P.firmware.Log().Calls()) {
    std::string Line = "call " + C.Service + "(";
    for (UINT64 Argument : C.Arguments) {
      Line += Names.Of(Argument) + " ";
    }
    Line += ") guid=" + (C.Guid ? sim::GuidText(*C.Guid) : std::string("-"));
    Line += " name=" + std::string(C.VariableName.begin(), C.VariableName.end());
    Line += Format(" tpl=%" PRIu64 " phase=%d result=%s", static_cast<uint64_t>(C.Tpl),
                   static_cast<int>(C.Phase),
                   C.Result ? Format("%" PRIx64, static_cast<uint64_t>(*C.Result)).c_str() : "-");
    Lines.push_back(Line);
  }
  Lines.push_back("variables:\n" + P.firmware.Variables().Serialize());
  for (unsigned Index = 0; Index < 128; ++Index) {
    Lines.push_back(
        Format("cmos %02x=%02x", Index, P.machine.cmos.Peek(static_cast<uint8_t>(Index))));
  }
  for (unsigned Index = 0; Index < 256; ++Index) {
    Lines.push_back(Format("extended cmos %02x=%02x", Index,
                           P.machine.cmos.PeekExtended(static_cast<uint8_t>(Index))));
  }
  for (uint8_t Code : P.machine.post.Codes()) {
    Lines.push_back(Format("post %02x", Code));
  }
  if (const sim::StatusCodeProtocol* Codes = P.firmware.StatusCodes()) {
    for (const sim::StatusCodeReport& R : Codes->Reports()) {
      Lines.push_back(Format("status code %x %x %u", R.Type, R.Value, R.Instance));
    }
  }
  Lines.push_back(Format("time %" PRIu64 " IF=%d tpl=%" PRIu64 " phase=%d", P.machine.clock.Now(),
                         P.machine.cpu.InterruptsEnabled(),
                         static_cast<uint64_t>(P.firmware.Priority().Current()),
                         static_cast<int>(P.firmware.Phase())));
  return Lines;
}

std::vector<std::string> RunOn(const fuzz::Input& In, fuzz::PlatformBuild Build) {
  sim::Platform& P = fuzz::FreshPlatform(In, fuzz::PlatformTrace::Recording, Build);
  const fuzz::Outcome Result = fuzz::Run(In, P);
  return OutcomeOf(Result, P);
}

// Empty when both are the same, else the first difference.
std::string FirstDifference(const std::vector<std::string>& Expected,
                            const std::vector<std::string>& Got) {
  const auto [E, G] = std::ranges::mismatch(Expected, Got);
  if (E == Expected.end() && G == Got.end()) {
    return {};
  }
  return "first difference at line " + std::to_string(E - Expected.begin()) + " of " +
         std::to_string(Expected.size()) +
         ":\n  new platform:  " + (E != Expected.end() ? *E : "(the end)") +
         "\n  after a reset: " + (G != Got.end() ? *G : "(the end)");
}

class ResetPlatform : public testing::TestWithParam<std::filesystem::path> {};

// After every input of the corpus (itself included) in turn.
TEST_P(ResetPlatform, RunsAnInputAsANewPlatformWhateverRanBefore) {
  const fuzz::Input In = fuzz::ReadInput(GetParam());
  const std::vector<std::string> OnNew = RunOn(In, fuzz::PlatformBuild::Construct);
  for (const std::filesystem::path& Before : Files()) {
    RunOn(fuzz::ReadInput(Before), fuzz::PlatformBuild::Reset);
    const std::string Difference = FirstDifference(OnNew, RunOn(In, fuzz::PlatformBuild::Reset));
    EXPECT_EQ(Difference, "") << "after " << Before.filename().string();
  }
}

INSTANTIATE_TEST_SUITE_P(AfterEach, ResetPlatform, testing::ValuesIn(Files()),
                         [](const auto& Info) { return fuzz::TestNameOf(Info.param); });

} // namespace
