// SPDX-License-Identifier: BSD-2-Clause-Patent
// --clock: each field written in BCD as typed, invalid dates included, so that the repair at
// load can be watched; a field with no two-digit BCD form is refused before the run.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/case_printer.h"
#include "tests/tools/rejection.h"
#include "tools/chipset_sim/session.h"
#include "tools/chipset_sim/text_report.h"

namespace {

using chipset_sim::Session;
using chipset_sim::SessionOptions;
using chipset_sim_test::ExpectRejected;

SessionOptions WithClock(const std::string& Clock) {
  SessionOptions Options;
  Options.Clock = Clock;
  return Options;
}

struct ClockCase {
  const char* Clock;
  const char* Date; // the date registers as regs prints them
  const char* Time; // hours:minutes:seconds
};

void PrintTo(const ClockCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "ClockCase")
      .Field("Clock", Case.Clock)
      .Field("Date", Case.Date)
      .Field("Time", Case.Time);
}

const ClockCase kClocks[] = {
    {"2023-02-30T08:15:00", "century 0x20 year 0x23 month 0x02 day 0x30", "0x08:0x15:0x00"},
    {"0-0-0T0:0:0", "century 0x00 year 0x00 month 0x00 day 0x00", "0x00:0x00:0x00"},
    {"9999-99-99T99:99:99,tz=60", "century 0x99 year 0x99 month 0x99 day 0x99", "0x99:0x99:0x99"},
};

TEST(ClockOption, WritesEachFieldInBcd) {
  for (const ClockCase& Case : kClocks) {
    SCOPED_TRACE(testing::PrintToString(Case));
    std::ostringstream Out;
    Session Run(WithClock(Case.Clock));
    chipset_sim::PrintStepReport(Out, Run.Run({"regs", {}}));
    EXPECT_NE(Out.str().find(Case.Date), std::string::npos) << Out.str();
    EXPECT_NE(Out.str().find(Case.Time), std::string::npos) << Out.str();
  }
}

const char* const kNotBcdClocks[] = {
    "10000-01-01T00:00:00", "2023-100-01T00:00:00", "2023-01-100T00:00:00", "2023-01-01T100:00:00",
    "2023-01-01T00:100:00", "2023-01-01T00:00:100", "2023-01-01T00:00:255", "yesterday",
};

TEST(ClockOption, RefusesWhatTheRegistersCannotHold) {
  for (const char* Clock : kNotBcdClocks) {
    SCOPED_TRACE(Clock);
    ExpectRejected([&] { Session Run(WithClock(Clock)); }, Clock);
  }
}

} // namespace
