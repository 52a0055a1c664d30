// SPDX-License-Identifier: BSD-2-Clause-Patent
// chipset-sim --json end to end: the document's fields for each step, how the run ended, the
// trace with --trace, and the bad input that gets an error and an exit status instead.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/board_settings.h"
#include "sim/machine/machine.h"
#include "tests/support/board_lists.h"
#include "tests/support/case_printer.h"
#include "tests/tools/program_run.h"

namespace {

using chipset_sim_test::ProgramResult;
using chipset_sim_test::RunChipsetSim;
using chipset_sim_test::ScratchDirectory;
using nlohmann::json;
using Words = std::vector<std::string>;

// Each test runs chipset-sim as a child process and checks what it prints and how it exits.
// Document() is the path for runs that must print a document: it passes the words to
// RunChipsetSim, compares the exit status and returns standard output parsed as JSON. A wrong
// status is reported along with standard error but does not stop the test, while output that is
// not JSON makes json::parse throw and fails it. BadInput calls RunChipsetSim directly, because
// its runs must leave standard output empty. The tests share no state, so they can run in any
// order.
json Document(const Words& Arguments, int Status = 0) {
  const ProgramResult Result = RunChipsetSim(Arguments);
  EXPECT_EQ(Result.Status, Status) << Result.Err;
  return json::parse(Result.Out);
}

// Seven words follow --json but make five steps, since settime and advance each take the next word
// as their argument. The steps run in one process, so gettime sees what settime left and regs sees
// the clock after the advance.
TEST(JsonOutput, GivesEachStepsStatusRecordsAndVariables) {
  const json Run = Document({"--json", "boot", "settime", "2024-02-29T12:00:00,tz=-300,dst=1",
                             "gettime", "advance", "1s", "regs"});
  const json& Steps = Run["steps"];
  // This has to be an ASSERT: Run is const, and the const operator[] of nlohmann::json has no
  // defined result for an index past the end or a missing key.
  ASSERT_EQ(Steps.size(), 5u);
  EXPECT_EQ(Steps[0]["step"], "boot");
  EXPECT_EQ(Steps[0]["status"], "EFI_SUCCESS");
  // Metronome, Reset Notification, Reset, Real Time Clock.
  ASSERT_EQ(Steps[0]["results"]["installed"].size(), 4u);
  // The entries are checked by position, so the order in which boot reports the protocols counts
  // as well as their number.
  EXPECT_EQ(Steps[0]["results"]["installed"][1]["guid"], "9DA34AE0-EAF9-4BBF-8EC3-FD60226C44BE");
  EXPECT_EQ(Steps[0]["results"]["clock_repaired"], false);

  EXPECT_EQ(Steps[1]["arguments"], json::array({"2024-02-29T12:00:00,tz=-300,dst=1"}));
  EXPECT_EQ(Steps[1]["status"], "EFI_SUCCESS");
  // Setting the time must touch exactly one variable, and the gettime step further down must touch
  // none.
  ASSERT_EQ(Steps[1]["variables"].size(), 1u);
  const json& EfiTime = Steps[1]["variables"][0];
  EXPECT_EQ(EfiTime["name"], "EfiTime");
  EXPECT_EQ(EfiTime["guid"], "9D0DA369-540B-46F8-85A0-2B5F2C301E15");
  EXPECT_EQ(EfiTime["attributes"], 7);
  // The data is text with two characters to a byte, so 3 bytes give 6 characters. The length is
  // checked here, not the content.
  EXPECT_EQ(EfiTime["data"].get<std::string>().size(), 6u) << "3 bytes";
  EXPECT_EQ(EfiTime["deleted"], false);

  const json& Time = Steps[2]["results"]["time"];
  EXPECT_EQ(Steps[2]["status"], "EFI_SUCCESS");
  EXPECT_EQ(Time["year"], 2024);
  EXPECT_EQ(Time["month"], 2);
  EXPECT_EQ(Time["day"], 29);
  EXPECT_EQ(Time["hour"], 12);
  // The time zone and the daylight value come back as they were given to settime, sign included.
  EXPECT_EQ(Time["time_zone"], -300);
  EXPECT_EQ(Time["daylight"], 1);
  EXPECT_EQ(Steps[2]["results"]["capabilities"]["resolution"], 1);
  EXPECT_TRUE(Steps[2]["variables"].empty());

  // Steps without a service status; the simulated time runs on from step to step.
  EXPECT_TRUE(Steps[3]["status"].is_null());
  // Both ends are read as uint64_t because json values have no subtraction. The advance must take
  // exactly the second asked for, with no overhead added to the step.
  EXPECT_EQ(Steps[3]["end_ns"].get<uint64_t>() - Steps[3]["start_ns"].get<uint64_t>(),
            1'000'000'000u);
  EXPECT_TRUE(Steps[4]["status"].is_null());
  // The year register holds the two digits of 24 as BCD, which is 0x24 or 36 in decimal. A value
  // already converted to binary would be 0x18 and fail here.
  EXPECT_EQ(Steps[4]["results"]["clock"]["year"], 0x24) << "the BCD register as it is";
  // Starts at 1 because each step is compared with the one before it. Equality means that no
  // simulated time is lost or counted twice between steps.
  for (size_t I = 1; I < Steps.size(); ++I) {
    EXPECT_EQ(Steps[I]["start_ns"], Steps[I - 1]["end_ns"]) << I;
  }
  EXPECT_FALSE(Steps[0].contains("trace")) << "only with --trace";
  EXPECT_EQ(Run["end"]["how"], "completed");
}

// One command line and what the document's end and last step must say about it. Stop, SleepType
// and ResetType are json rather than plain types so that a case can hold null where the value does
// not apply.
struct EndCase {
  const char* Name;
  Words Arguments;
  size_t Steps; // the steps that ran
  const char* How;
  json Stop; // the stop's name, or null
  json SleepType;
  json ResetType; // of the reset step that ends the run, or null
  // The run ends in the driver's capsule test, which the board must list.
  bool InTheCapsuleTest;
  json PostCodes; // of the last step, besides the reset type's that ResetPostCodeHook shows
  int Status = 0; // the exit status: 1 where the driver never returned
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same
// namespace as EndCase. The json members are printed through dump(), which shows null and numbers
// as they stand in the document.
void PrintTo(const EndCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Arguments", Case.Arguments)
      .Field("Steps", Case.Steps)
      .Field("How", Case.How)
      .Field("Stop", Case.Stop.dump())
      .Field("SleepType", Case.SleepType.dump())
      .Field("ResetType", Case.ResetType.dump())
      .Field("InTheCapsuleTest", Case.InTheCapsuleTest)
      .Field("PostCodes", Case.PostCodes.dump())
      .Field("Status", Case.Status);
}

// A cold reset is a full reset on a board that enables it at start-up.
const char* const kColdResetStop = BOARD_FULL_RESET_ENABLED == TRUE ? "full reset" : "cold reset";

// The fixture holds nothing of its own; it only gives TEST_P the type of its parameter.
class JsonEnd : public testing::TestWithParam<EndCase> {};

TEST_P(JsonEnd, TellsHowTheRunEnded) {
  const EndCase& Case = GetParam();
  // Checked before the program is started, since the expected ending depends on a hook that not
  // every board lists.
  if (Case.InTheCapsuleTest) {
    SKIP_UNLESS_LISTED(test_support::ResetHooks(), "CapsulePendingHook");
  }
  Words Arguments = {"--json"};
  Arguments.insert(Arguments.end(), Case.Arguments.begin(), Case.Arguments.end());
  const json Run = Document(Arguments, Case.Status);
  // An ASSERT because back() is called on this array below, which is undefined on an empty one.
  // The count also shows where the run ended: in the Cold case the reset is step 2 and the gettime
  // after it must not appear.
  ASSERT_EQ(Run["steps"].size(), Case.Steps);
  const json& End = Run["end"];
  EXPECT_EQ(End["how"], Case.How);
  // value() falls back to null when the key is absent, so a case with null accepts a missing key
  // as well as an explicit null. Plain operator[] would not be defined for a missing key on this
  // const object.
  EXPECT_EQ(End.value("stop", json()), Case.Stop);
  EXPECT_EQ(End.value("sleep_type", json()), Case.SleepType);
  // The run ends at the moment its last step ends, also when that step was cut short by a stop.
  EXPECT_EQ(End["time_ns"], Run["steps"].back()["end_ns"]);
  // The expected codes are put together in the order they must appear: first the reset type, if
  // the board shows it, then the case's own. Shutdown thus expects [2, 5] or just [5], and
  // WarmWithACapsule [1, 0x53] or just [0x53]. Cold's type is the number 0, which is not null, so
  // it is added too. NotAType and NeverReturned have a null type and expect an empty list on every
  // board.
  json PostCodes = json::array();
  if (!Case.ResetType.is_null() &&
      test_support::ShowsTheResetTypesPostCode(Case.InTheCapsuleTest)) {
    PostCodes.push_back(Case.ResetType);
  }
  PostCodes.insert(PostCodes.end(), Case.PostCodes.begin(), Case.PostCodes.end());
  EXPECT_EQ(Run["steps"].back()["post_codes"], PostCodes);
  // A message is required for every ending except a completed run, where it must be absent. How is
  // turned into a std::string because comparing two const char* would compare addresses.
  EXPECT_EQ(End.contains("message"), std::string(Case.How) != "completed");
}

// The lambda at the end makes each Name part of the test's name, so names must be unique and hold
// only letters, digits and underscores. --capsule and --access-budget are options and do not count
// as steps. NotAType's reset returns, so the run goes on to gettime and completes with 3 steps.
// NeverReturned uses up its 50 accesses during boot, which still counts as a step, and gettime
// does not start.
INSTANTIATE_TEST_SUITE_P(, JsonEnd,
                         testing::Values(EndCase{"Cold",
                                                 {"boot", "reset", "cold", "gettime"},
                                                 2,
                                                 "stopped",
                                                 kColdResetStop,
                                                 nullptr,
                                                 0x00,
                                                 false,
                                                 json::array()},
                                         EndCase{"Warm",
                                                 {"boot", "reset", "warm"},
                                                 2,
                                                 "stopped",
                                                 "warm reset",
                                                 nullptr,
                                                 0x01,
                                                 false,
                                                 json::array()},
                                         EndCase{"WarmWithACapsule",
                                                 {"--capsule", "boot", "exit-boot-services",
                                                  "virtual", "reset", "warm"},
                                                 4,
                                                 "stopped",
                                                 "sleep state",
                                                 5,
                                                 0x01,
                                                 true,
                                                 {0x53}},
                                         EndCase{"Shutdown",
                                                 {"boot", "reset", "shutdown"},
                                                 2,
                                                 "stopped",
                                                 "sleep state",
                                                 5,
                                                 0x02,
                                                 false,
                                                 {0x05}},
                                         EndCase{"NotAType",
                                                 {"boot", "reset", "7", "gettime"},
                                                 3,
                                                 "completed",
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 false,
                                                 json::array()},
                                         EndCase{"NeverReturned",
                                                 {"--access-budget", "50", "boot", "gettime"},
                                                 1,
                                                 "never-returned",
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 false,
                                                 json::array(),
                                                 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(JsonOutput, ResetGivesItsRequestAndWhetherItReturned) {
  // A braced list of pairs that each start with a string becomes a json object, so every Results
  // here is an object with named fields rather than an array.
  const struct {
    const char* Reset;
    json Results;
  } Cases[] = {
      {"cold", {{"type", 0}, {"data", nullptr}}},
      {"7", {{"type", 7}, {"data", nullptr}, {"returned", true}}},
      {"platform=0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0",
       {{"type", 3}, {"data", "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0"}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Reset);
    const json Run = Document({"--json", "boot", "reset", Case.Reset});
    // The whole object is compared, so an extra key fails as well as a missing one. That is how
    // the cold and platform cases check that "returned" is absent when the reset did not come
    // back.
    EXPECT_EQ(Run["steps"][1]["results"], Case.Results);
  }
}

// A long wait lets each timer read stand for more time; the waits after it read the timer at
// its own cost again, so a short one ends within two reads of what it asked.
TEST(JsonOutput, ShortWaitAfterALongOneIsTimedFinely) {
  // One tick is 100 ns, as the 10 ticks that ask for 1000 ns show, so the first wait asks for
  // 4000000000 * 100 ns, or 400 seconds.
  const json Run = Document({"--json", "boot", "ticks", "4000000000", "ticks", "10"});
  const json& Long = Run["steps"][1]["results"];
  EXPECT_GE(Long["waited_ns"].get<uint64_t>(), Long["asked_ns"].get<uint64_t>());
  const json& Short = Run["steps"][2]["results"];
  EXPECT_EQ(Short["asked_ns"], 1000);
  // The bound is derived from the simulator's own read cost, so it follows a change to
  // AccessCosts. If the coarse steps of the long wait carried over, this wait would overshoot it.
  EXPECT_LE(Short["waited_ns"].get<uint64_t>(), 1000 + 2 * sim::AccessCosts{}.PmTimerRead);
}

TEST(JsonOutput, TraceHoldsEveryAccessOfItsStep) {
  const json Run = Document({"--json", "--trace", "boot", "gettime"});
  uint64_t Accesses = 0;
  bool MaskedSecondsRead = false;
  for (const json& Step : Run["steps"]) {
    // Nothing may have been left out of the trace, or the sum compared with the run's total below
    // would fall short.
    EXPECT_EQ(Step["trace_unrecorded"], 0);
    ASSERT_FALSE(Step["trace"].empty()) << Step["step"];
    // Last begins at the step's start, so the first access is checked against the step and each
    // later one against its predecessor. Equal times are allowed between accesses, but an access
    // at the step's end is not: that moment belongs to the next step.
    uint64_t Last = Step["start_ns"];
    for (const json& Access : Step["trace"]) {
      const uint64_t Time = Access["time_ns"];
      EXPECT_GE(Time, Last);
      EXPECT_LT(Time, Step["end_ns"].get<uint64_t>());
      Last = Time;
      for (const char* Field :
           {"kind", "direction", "width", "value", "interrupts_enabled", "text", "meaning"}) {
        EXPECT_TRUE(Access.contains(Field)) << Field;
      }
      // The address is present exactly when the access is not of kind "cpu".
      EXPECT_EQ(Access.contains("address"), Access["kind"] != "cpu");
      // The |= keeps a match found in any earlier access, so one such read in the gettime step is
      // enough. The kind is tested before the address because a "cpu" access has none, and &&
      // stops before that missing key is looked up.
      MaskedSecondsRead |= Step["step"] == "gettime" && Access["kind"] == "port" &&
                           Access["address"] == 0x71 && Access["direction"] == "read" &&
                           Access["meaning"] == "CMOS data -> 0x0 (register 0x0 seconds)" &&
                           Access["interrupts_enabled"] == false;
    }
    Accesses += Step["trace"].size();
  }
  EXPECT_TRUE(MaskedSecondsRead);
  // The total covers the whole run, so an access made outside every step, or recorded in two of
  // them, would break the equality.
  EXPECT_EQ(Run["accesses"], Accesses);
}

TEST(JsonOutput, FaultEndsTheDocumentWithItsMessage) {
  // GetTime before the driver was loaded: the simulated firmware refuses the call.
  const json Run = Document({"--json", "gettime"}, 1);
  // The refused call is not listed as a step, unlike a boot that runs out of its access budget.
  // The document is still complete enough to parse, although the exit status is 1.
  EXPECT_TRUE(Run["steps"].empty());
  EXPECT_EQ(Run["end"]["how"], "failed");
  EXPECT_NE(Run["end"]["message"].get<std::string>().find("GetTime"), std::string::npos);
}

// A command line tried in BadInput. The status tells the two kinds apart: 2 where the arguments
// are refused, 1 where the run itself fails. Said needs to be only a part of the error text.
struct ErrorCase {
  const char* Name;
  Words Arguments;
  int Status;
  const char* Said; // on standard error
};

void PrintTo(const ErrorCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Arguments", Case.Arguments)
      .Field("Status", Case.Status)
      .Field("Said", Case.Said);
}

TEST(BadInput, GetsAClearErrorAndExitStatus) {
  const ScratchDirectory Scratch;
  // The parent directory is not created, so opening the file for writing must fail. The program is
  // expected to report this rather than make the directory.
  const std::string Missing = (Scratch.Path() / "no-such-directory" / "run.vcd").string();
  const std::string Vcd = (Scratch.Path() / "hung.vcd").string();
  // The table is local because its words include paths that exist only once the scratch directory
  // has been made.
  const ErrorCase Cases[] = {
      {"vcd in a missing directory", {"--vcd", Missing, "boot"}, 2, "--vcd: cannot write"},
      {"vcd onto a directory",
       {"--vcd", Scratch.Path().string(), "boot"},
       2,
       "--vcd: cannot write"},
      {"negative access budget", {"--access-budget", "-5", "boot"}, 2, "--access-budget: "},
      {"json trace of a run past its budget",
       {"--json", "--trace", "--vcd", Vcd, "--access-budget", "50", "boot"},
       1,
       "access budget overrun"},
  };
  for (const ErrorCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case));
    // RunChipsetSim is used instead of Document() because json::parse would throw on the empty
    // output that these cases require.
    const ProgramResult Result = RunChipsetSim(Case.Arguments);
    EXPECT_EQ(Result.Status, Case.Status);
    EXPECT_NE(Result.Err.find(Case.Said), std::string::npos) << Result.Err;
    EXPECT_EQ(Result.Out, "") << "no steps reported, no document";
  }
  EXPECT_FALSE(std::filesystem::exists(Missing));
  // The waveform of the refused run is still written: it is how to see where the driver hung.
  std::ifstream Written(Vcd);
  // good() is true once the file has been opened, so this checks that the file exists and can be
  // read, not what it holds.
  EXPECT_TRUE(Written.good());
}

} // namespace
