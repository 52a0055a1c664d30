// SPDX-License-Identifier: BSD-2-Clause-Patent
// chipset-sim --vcd end to end: the waveform's signals at the times the bus saw them (the
// cold-reset sequence, GetTime's interrupt-masked stretch, the capsule courses), the same values
// as the JSON trace of the same run, and every file read back by a reader that is not ours
// (vcd2fst, then fst2vcd).
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/board_settings.h"
#include "tests/support/board_lists.h"
#include "tests/tools/program_run.h"
#include "tests/tools/vcd_reader.h"

namespace {

using chipset_sim_test::FindProgram;
using chipset_sim_test::ProgramResult;
using chipset_sim_test::RunChipsetSim;
using chipset_sim_test::RunProgram;
using chipset_sim_test::ScratchDirectory;
using chipset_sim_test::VcdFile;

struct Scenario {
  const char* Name;
  std::vector<std::string> Arguments;
  int Status = 0; // chipset-sim's exit status: 1 where the driver never returned
};

const Scenario kScenarios[] = {
    {"cold_reset", {"boot", "reset", "cold"}},
    {"gettime", {"boot", "gettime"}},
    {"capsule_off", {"--capsule", "boot", "exit-boot-services", "virtual", "reset", "warm"}},
    {"capsule_sleep", {"--capsule", "boot", "reset", "3", "gettime"}},
    {"never_returned", {"--access-budget", "50", "boot", "gettime"}, 1},
};

// Each scenario run once with --vcd into one scratch directory, shared by the tests.
class Waveform : public testing::Test {
protected:
  static void SetUpTestSuite() {
    directory_ = std::make_unique<ScratchDirectory>();
    for (const Scenario& Run : kScenarios) {
      const std::filesystem::path File = Path(Run.Name);
      std::vector<std::string> Arguments = {"--vcd", File.string()};
      Arguments.insert(Arguments.end(), Run.Arguments.begin(), Run.Arguments.end());
      const ProgramResult Result = RunChipsetSim(Arguments);
      ASSERT_EQ(Result.Status, Run.Status) << Run.Name << ": " << Result.Err;
      std::ifstream In(File);
      files_.emplace(Run.Name, VcdFile::Parse(In));
    }
  }
  static void TearDownTestSuite() {
    files_.clear();
    directory_.reset();
  }

  static std::filesystem::path Path(const std::string& Name) {
    return directory_->Path() / (Name + ".vcd");
  }
  static const VcdFile& Of(const std::string& Name) { return files_.at(Name); }

  // The value changes of Signal from From on.
  static std::vector<std::string> ValuesFrom(const VcdFile& File, const std::string& Signal,
                                             uint64_t From) {
    std::vector<std::string> Values;
    for (const chipset_sim_test::VcdChange& Change : File.Changes.at(Signal)) {
      if (Change.Time >= From) {
        Values.push_back(Change.Value);
      }
    }
    return Values;
  }

  static inline std::unique_ptr<ScratchDirectory> directory_;
  static inline std::map<std::string, VcdFile> files_;
};

uint64_t StepStart(const VcdFile& File, const std::string& Step) {
  const std::optional<uint64_t> Start = File.When("chipset_sim.step", Step);
  EXPECT_TRUE(Start) << "no step " << Step;
  return Start.value_or(0);
}

// The platform ran until At and stopped there in the state named, with its reset kind (0 none,
// 1 cold) and sleep state (0 none).
void ExpectStopped(const VcdFile& File, uint64_t At, const std::string& State, uint64_t ResetKind,
                   uint64_t SleepState) {
  EXPECT_EQ(File.At("platform.running", At - 1), "1");
  EXPECT_EQ(File.At("platform.state", At - 1), "running");
  EXPECT_EQ(File.At("platform.running", At), "0");
  EXPECT_EQ(File.At("platform.state", At), State);
  EXPECT_EQ(File.Number("platform.reset_kind", At), ResetKind);
  EXPECT_EQ(File.Number("platform.sleep_state", At), SleepState);
}

TEST_F(Waveform, ColdResetSequenceOnTheResetControlPort) {
  const VcdFile& File = Of("cold_reset");
  EXPECT_EQ(File.Timescale, "1ns");
  const uint64_t Reset = StepStart(File, "reset_cold");
  // POST code 0x00 (the reset type, where the board's list shows it), then 0xCF9 read, the kind
  // written with bit 2 clear, and bit 2 raised: the reset happens on that write. A board that
  // enables the full reset asks for it with bit 3 as well.
  const bool Full = BOARD_FULL_RESET_ENABLED == TRUE;
  const std::string KindBits = Full ? "b1010" : "b10";
  const std::string GoBits = Full ? "b1110" : "b110";
  const bool TypeShown = !test_support::ResetPostCodes(0x00).empty();
  EXPECT_EQ(ValuesFrom(File, "chipset.post_code", Reset),
            TypeShown ? std::vector<std::string>{"b0"} : std::vector<std::string>{});
  EXPECT_EQ(ValuesFrom(File, "chipset.reset_control", Reset),
            (std::vector<std::string>{"b0", KindBits, GoBits}));
  const std::optional<uint64_t> Kind = File.When("chipset.reset_control", KindBits, Reset);
  const std::optional<uint64_t> Go = File.When("chipset.reset_control", GoBits, Reset);
  ASSERT_TRUE(Kind && Go);
  EXPECT_EQ(*Go - *Kind, 1000u) << "one port access (1 us) apart";
  // PM register 0x10 got the cold-reset bit before the kind was written.
  EXPECT_EQ(File.Number("chipset.pm.index", *Kind - 1), 0x10u);
  EXPECT_EQ(File.Number("chipset.pm.data", *Kind - 1), 0x02u);
  // The platform runs until that write and stops with a cold (or full) reset on it.
  ExpectStopped(File, *Go, Full ? "full_reset" : "cold_reset", Full ? 3 : 1, 0);
}

TEST_F(Waveform, GetTimeKeepsInterruptsMaskedAcrossTheTimeRegisters) {
  const VcdFile& File = Of("gettime");
  const uint64_t Start = StepStart(File, "gettime");
  // The index writes of the time registers: seconds, minutes, hours, day, month, year.
  std::vector<uint64_t> Reads;
  for (const char* Register : {"b0", "b10", "b100", "b111", "b1000", "b1001"}) {
    const std::optional<uint64_t> At = File.When("chipset.cmos.index", Register, Start);
    ASSERT_TRUE(At) << "register " << Register << " never selected";
    EXPECT_EQ(File.At("cpu.interrupts_enabled", *At), "0") << "register " << Register;
    Reads.push_back(*At);
  }
  const auto [First, Last] = std::minmax_element(Reads.begin(), Reads.end());
  // One stretch: nothing unmasks the interrupts between the first read and the last, and
  // they are enabled again once the step is done.
  for (const chipset_sim_test::VcdChange& Change : File.Changes.at("cpu.interrupts_enabled")) {
    if (Change.Time >= *First && Change.Time <= *Last) {
      EXPECT_EQ(Change.Value, "0") << "at " << Change.Time;
    }
  }
  EXPECT_EQ(File.At("cpu.interrupts_enabled", UINT64_MAX), "1");
  // The driver keeps the NMI bit of the index port as it found it (clear).
  for (const chipset_sim_test::VcdChange& Change : File.Changes.at("chipset.cmos.nmi_masked")) {
    EXPECT_NE(Change.Value, "1") << "at " << Change.Time;
  }
  EXPECT_EQ(File.At("platform.state", UINT64_MAX), "running");
}

TEST_F(Waveform, CapsulePendingWarmResetSwitchesOff) {
  SKIP_UNLESS_LISTED(test_support::ResetHooks(), "CapsulePendingHook");
  const VcdFile& File = Of("capsule_off");
  const uint64_t Reset = StepStart(File, "reset_warm");
  const std::optional<uint64_t> Enable = File.When("chipset.acpi.slp_en", "1", Reset);
  ASSERT_TRUE(Enable);
  EXPECT_EQ(File.Number("chipset.acpi.slp_typ", *Enable), 5u);
  // The POST code and the final loop run while the chipset enters the sleep state.
  const std::optional<uint64_t> Off = File.When("platform.running", "0");
  ASSERT_TRUE(Off);
  EXPECT_GT(*Off, *Enable);
  EXPECT_EQ(File.Number("chipset.post_code", *Off), 0x53u);
  ExpectStopped(File, *Off, "sleep_state_S5", 0, 5);
}

TEST_F(Waveform, CapsuleSleepPreparationShowsCachesWindowAndSleepType) {
  const VcdFile& File = Of("capsule_sleep");
  const uint64_t Reset = StepStart(File, "reset_3");
  const uint64_t After = StepStart(File, "gettime");
  // CR0 as read (caches on), then as written (caches off, no write-through).
  const std::optional<uint64_t> CachesOn = File.When("cpu.cr0_cd", "0", Reset);
  ASSERT_TRUE(CachesOn);
  EXPECT_EQ(File.At("cpu.cr0_nw", *CachesOn), "0");
  EXPECT_EQ(File.At("cpu.cr0_cd", After), "1");
  EXPECT_EQ(File.At("cpu.cr0_nw", After), "1");
  EXPECT_EQ(File.Number("chipset.window.wake_config", After), 0x20u);
  EXPECT_EQ(File.Number("chipset.window.sleep_config", After), 0x01u);
  EXPECT_EQ(File.Number("chipset.acpi.pm1_en", After), 0x400u);
  EXPECT_EQ(File.Number("chipset.acpi.slp_typ", After), 3u);
  EXPECT_EQ(File.At("chipset.acpi.slp_en", After), "0");
  EXPECT_EQ(File.Number("chipset.post_code", After), 0x75u);
  // ResetSystem returned: the platform still runs and the next step ran.
  EXPECT_EQ(File.At("platform.running", UINT64_MAX), "1");
}

TEST_F(Waveform, DriverThatNeverReturnedLeavesThePlatformRunning) {
  const VcdFile& File = Of("never_returned");
  EXPECT_EQ(File.At("platform.state", UINT64_MAX), "never_returned");
  EXPECT_EQ(File.At("platform.running", UINT64_MAX), "1");
  EXPECT_FALSE(File.When("chipset_sim.step", "gettime")) << "no step runs after it";
}

// Each port access of the JSON trace of the same run shows on its signal at its time.
TEST_F(Waveform, AgreesWithTheJsonTraceOfTheSameRun) {
  const std::map<uint64_t, std::pair<std::string, uint64_t>> PortSignals = {
      {0x71, {"chipset.cmos.data", 0xFF}},       {0x80, {"chipset.post_code", 0xFF}},
      {0xCD6, {"chipset.pm.index", 0xFF}},       {0xCD7, {"chipset.pm.data", 0xFF}},
      {0xCF9, {"chipset.reset_control", 0xFF}},  {0x802, {"chipset.acpi.pm1_en", 0xFFFF}},
      {0x804, {"chipset.acpi.pm1_cnt", 0xFFFF}},
  };
  for (const Scenario& Run : kScenarios) {
    SCOPED_TRACE(Run.Name);
    std::vector<std::string> Arguments = {"--json", "--trace"};
    Arguments.insert(Arguments.end(), Run.Arguments.begin(), Run.Arguments.end());
    const ProgramResult Result = RunChipsetSim(Arguments);
    if (std::string(Run.Name) == "never_returned") {
      continue; // refused with --trace; the error cases cover it
    }
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    const VcdFile& File = Of(Run.Name);
    size_t Checked = 0;
    const nlohmann::json Document = nlohmann::json::parse(Result.Out);
    for (const nlohmann::json& Step : Document["steps"]) {
      for (const nlohmann::json& Access : Step["trace"]) {
        const uint64_t Time = Access["time_ns"];
        const uint64_t Value = Access["value"];
        if (Access["kind"] == "port") {
          if (Access["address"] == 0x70) {
            EXPECT_EQ(File.Number("chipset.cmos.index", Time), Value & 0x7F) << Time;
          }
          const auto Signal = PortSignals.find(Access["address"]);
          if (Signal != PortSignals.end()) {
            EXPECT_EQ(File.Number(Signal->second.first, Time), Value & Signal->second.second)
                << Signal->second.first << " at " << Time;
            ++Checked;
          }
        }
        if (Access["kind"] == "mmio" &&
            Access["meaning"].get<std::string>().ends_with("PM timer")) {
          EXPECT_EQ(File.Number("chipset.window.pm_timer", Time), Value) << Time;
        }
      }
    }
    EXPECT_GT(Checked, 0u);
  }
}

// vcd2fst reads every file the tests write, and fst2vcd gives back the same changes.
TEST_F(Waveform, EveryFileConvertsWithVcd2fst) {
  const std::optional<std::filesystem::path> Vcd2fst = FindProgram("vcd2fst");
  const std::optional<std::filesystem::path> Fst2vcd = FindProgram("fst2vcd");
  if (!Vcd2fst || !Fst2vcd) {
    GTEST_SKIP() << "vcd2fst and fst2vcd (Debian's gtkwave) are not installed";
  }
  for (const Scenario& Run : kScenarios) {
    SCOPED_TRACE(Run.Name);
    const std::filesystem::path Fst = Path(std::string(Run.Name) + ".fst");
    const ProgramResult Converted = RunProgram(*Vcd2fst, {Path(Run.Name).string(), Fst.string()});
    ASSERT_EQ(Converted.Status, 0) << Converted.Out << Converted.Err;
    const ProgramResult Back = RunProgram(*Fst2vcd, {Fst.string()});
    ASSERT_EQ(Back.Status, 0) << Back.Err;
    std::istringstream In(Back.Out);
    const VcdFile Theirs = VcdFile::Parse(In);
    const VcdFile& Ours = Of(Run.Name);
    EXPECT_EQ(Theirs.Timescale, Ours.Timescale);
    ASSERT_EQ(Theirs.Changes.size(), Ours.Changes.size());
    for (const auto& [Name, Changes] : Ours.Changes) {
      ASSERT_TRUE(Theirs.Changes.count(Name)) << Name;
      EXPECT_EQ(Theirs.Changes.at(Name), Changes) << Name;
    }
  }
}

} // namespace
