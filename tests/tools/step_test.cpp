// SPDX-License-Identifier: BSD-2-Clause-Patent
// The grouping of chipset-sim's words into steps, and the check of every argument before the
// run: one bad word anywhere rejects the whole command line, naming the word.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_printer.h"
#include "tests/tools/rejection.h"
#include "tools/chipset_sim/step.h"

namespace {

using chipset_sim::ParseSteps;
using chipset_sim::Step;
using chipset_sim_test::ExpectRejected;
using Words = std::vector<std::string>;

// Gives whole command lines to ParseSteps and checks either the steps it returns or the word it
// complains about. Accepted lines are compared step by step, by name and by argument list. Refused
// lines go through ExpectRejected, which looks for the given text in the exception's message.
// Parsing alone is tested, so no step is carried out.
struct GroupingCase {
  Words Line;
  std::vector<std::pair<std::string, Words>> Steps;
};

void PrintTo(const GroupingCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "GroupingCase").Field("Line", Case.Line).Field("Steps", Case.Steps);
}

// Arguments are checked but kept as the words that were typed, so 0xFFFFFFFF stays text and is not
// turned into a number. An empty line is valid and gives no steps.
const GroupingCase kGroupings[] = {
    {{}, {}},
    {{"boot", "gettime", "getwakeup", "exit-boot-services", "virtual", "regs"},
     {{"boot", {}},
      {"gettime", {}},
      {"getwakeup", {}},
      {"exit-boot-services", {}},
      {"virtual", {}},
      {"regs", {}}}},
    {{"settime", "2023-02-30T08:15:00,tz=-300,dst=1", "gettime"},
     {{"settime", {"2023-02-30T08:15:00,tz=-300,dst=1"}}, {"gettime", {}}}},
    // setwakeup's TIME is the next word unless that word is a step.
    {{"setwakeup", "on", "2024-02-29T12:00:00", "getwakeup"},
     {{"setwakeup", {"on", "2024-02-29T12:00:00"}}, {"getwakeup", {}}}},
    {{"setwakeup", "off", "getwakeup"}, {{"setwakeup", {"off"}}, {"getwakeup", {}}}},
    {{"setwakeup", "off"}, {{"setwakeup", {"off"}}}},
    {{"ticks", "0xFFFFFFFF", "advance", "5min", "reset", "4294967295"},
     {{"ticks", {"0xFFFFFFFF"}}, {"advance", {"5min"}}, {"reset", {"4294967295"}}}},
    {{"reset", "platform=0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0"},
     {{"reset", {"platform=0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0"}}}},
};

TEST(ParseSteps, GroupsEachStepWithItsArguments) {
  for (const GroupingCase& Case : kGroupings) {
    SCOPED_TRACE(testing::PrintToString(Case));
    const std::vector<Step> Steps = ParseSteps(Case.Line);
    // Stops the test on a different count, since the loop uses the same index for both lists.
    ASSERT_EQ(Steps.size(), Case.Steps.size());
    for (size_t I = 0; I < Steps.size(); ++I) {
      EXPECT_EQ(Steps[I].Name, Case.Steps[I].first);
      EXPECT_EQ(Steps[I].Arguments, Case.Steps[I].second) << Steps[I].Name;
    }
  }
}

// Named is text the message must contain. It is usually the bad word, but where an argument is
// missing it is the step that wanted one, as with settime at the end of a line.
struct RejectionCase {
  Words Line;
  std::string Named;
};

void PrintTo(const RejectionCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "RejectionCase")
      .Field("Line", Case.Line)
      .Field("Named", Case.Named);
}

// "reset" takes the next word even when it is the name of a step, so "reset gettime" is refused
// for gettime. The optional TIME of setwakeup differs: a step name there starts a new step, but
// "tomorrow" is no step, so it is read as a time and refused. The line "advance 5" stands twice
// because each row checks a single text, first the word and then the step.
const RejectionCase kRejections[] = {
    {{"boot", "nonsense"}, "nonsense"},
    {{"Boot"}, "Boot"},
    {{"2024-02-29T12:00:00"}, "2024-02-29T12:00:00"},
    {{"boot", "settime"}, "settime"},
    {{"ticks"}, "ticks"},
    {{"setwakeup"}, "setwakeup"},
    // Each kind of argument, checked before any step runs, wherever it stands.
    {{"boot", "gettime", "settime", "2024-02-285T12:00:00"}, "2024-02-285T12:00:00"},
    {{"boot", "settime", "2024-02-29T12:00:00,tz=99999999999"},
     "2024-02-29T12:00:00,tz=99999999999"},
    {{"ticks", "abc", "boot"}, "abc"},
    {{"ticks", "4294967296"}, "4294967296"},
    {{"advance", "99999999999999999999s"}, "99999999999999999999s"},
    {{"advance", "5"}, "5"},
    {{"setwakeup", "maybe"}, "maybe"},
    {{"setwakeup", "on", "tomorrow"}, "tomorrow"},
    {{"setwakeup", "on", "2024-02-29T12:00:256"}, "2024-02-29T12:00:256"},
    {{"reset", "platform=nope"}, "platform=nope"},
    {{"reset", "4294967296"}, "4294967296"},
    {{"reset", "gettime"}, "gettime"},
    // The error names the step as well as the word.
    {{"advance", "5"}, "advance"},
};

TEST(ParseSteps, RejectsTheLineAtItsFirstBadWord) {
  for (const RejectionCase& Case : kRejections) {
    SCOPED_TRACE(testing::PrintToString(Case));
    // The parsed steps are dropped; the exception and its message are all that counts here.
    ExpectRejected([&] { ParseSteps(Case.Line); }, Case.Named);
  }
}

} // namespace
