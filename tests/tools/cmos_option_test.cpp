// SPDX-License-Identifier: BSD-2-Clause-Patent
// --cmos BANK:INDEX=VALUE: the CMOS RAM bytes a run starts with, written before the first step
// without a bus access, so that a board's CMOS hooks can be tried; bytes that are not RAM, or
// not there at all, are refused before the run.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "tests/support/board_lists.h"
#include "tests/support/case_printer.h"
#include "tests/tools/program_run.h"
#include "tools/chipset_sim/cmos_preset_text.h"
#include "tools/chipset_sim/session.h"

namespace {

using chipset_sim::ParseCmosPreset;
using chipset_sim_test::ProgramResult;
using chipset_sim_test::RunChipsetSim;
using Words = std::vector<std::string>;

// One text that must be accepted, with the three numbers it must parse to.
struct GoodText {
  const char* Text;
  uint8_t Bank;
  uint8_t Index;
  uint8_t Value;
};

// GoogleTest finds PrintTo by the argument's type, so it has to stay in the same namespace as the
// struct. testing::PrintToString then shows a failing case by its fields.
void PrintTo(const GoodText& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "GoodText")
      .Field("Text", Case.Text)
      .Field("Bank", Case.Bank)
      .Field("Index", Case.Index)
      .Field("Value", Case.Value);
}

const GoodText kGoodTexts[] = {
    {"1:0x9F=0x55", 1, 0x9F, 0x55},   {"1:159=85", 1, 0x9F, 0x55},
    {"1:0X00=0XFF", 1, 0x00, 0xFF},   {"1:0xFF=0", 1, 0xFF, 0x00},
    {"0:0x0E=0x12", 0, 0x0E, 0x12}, // the first byte after the clock's registers
    {"0:0x31=7", 0, 0x31, 0x07},    // either side of the century
    {"0:0x33=0x08", 0, 0x33, 0x08},   {"0:127=255", 0, 0x7F, 0xFF},
    {"0x1:0x50=0xEE", 1, 0x50, 0xEE},
};

TEST(CmosPresetText, ReadsBankIndexAndValueInHexOrDecimal) {
  for (const GoodText& Case : kGoodTexts) {
    SCOPED_TRACE(testing::PrintToString(Case));
    const sim::CmosPreset Preset = ParseCmosPreset(Case.Text);
    EXPECT_EQ(Preset.Bank, Case.Bank);
    EXPECT_EQ(Preset.Index, Case.Index);
    EXPECT_EQ(Preset.Value, Case.Value);
  }
}

// The message of ParseCmosPreset's refusal of Text, or a failure if it accepts it.
std::string Refusal(const std::string& Text) {
  // Catches std::invalid_argument alone, so another type of exception leaves this function and
  // fails the test that called it.
  try {
    ParseCmosPreset(Text);
  } catch (const std::invalid_argument& Error) {
    return Error.what();
  }
  // ASSERT_* and FAIL() need a function that returns void, so the failure is recorded as non-fatal
  // and the caller's checks still run.
  ADD_FAILURE() << "accepted " << Text;
  return "";
}

// A text that must be refused, and the reason the message must give for it.
struct BadText {
  const char* Text;
  const char* Why; // part of the message
};

void PrintTo(const BadText& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "BadText").Field("Text", Case.Text).Field("Why", Case.Why);
}

// Fragments searched for inside the message, one for each reason of refusal, so that a text
// refused for the wrong reason fails the test.
const char* const kMalformed = "not BANK:INDEX=VALUE";
const char* const kNoSuchByte = "no such CMOS byte";
const char* const kClock = "use --clock";
const char* const kValue = "above 0xFF";

const BadText kBadTexts[] = {
    {"0:0x80=1", kNoSuchByte},
    {"0:0xFF=1", kNoSuchByte},
    {"2:0x10=1", kNoSuchByte},
    {"256:0x10=1", kNoSuchByte}, // not bank 0 by wrapping round
    {"1:0x100=1", kNoSuchByte},  // nor byte 0
    {"1:0x10=0x100", kValue},
    {"1:0x10=256", kValue},
    {"", kMalformed},
    {"1", kMalformed},
    {"1:0x9F", kMalformed},
    {"1:0x9F=", kMalformed},
    {":0x9F=1", kMalformed},
    {"1:=1", kMalformed},
    {"1=0x9F:1", kMalformed},
    {"1:0x9F=0x55=1", kMalformed},
    {"1:0x9F:0x55", kMalformed},
    {"one:0x9F=1", kMalformed},
    {"1:0x9G=1", kMalformed},
    {"-1:0x9F=1", kMalformed},
    {"1:0x9F= 0x55", kMalformed},
    {"1:0x=1", kMalformed},
};

TEST(CmosPresetText, RefusesWhatNamesNoByteOrValue) {
  for (const BadText& Case : kBadTexts) {
    SCOPED_TRACE(testing::PrintToString(Case));
    const std::string Message = Refusal(Case.Text);
    EXPECT_TRUE(Message.starts_with("--cmos: ")) << Message;
    EXPECT_NE(Message.find(Case.Why), std::string::npos) << Message;
    EXPECT_TRUE(Message.ends_with(std::string(": ") + Case.Text)) << Message;
  }
}

TEST(CmosPresetText, RefusesTheClocksRegistersForClock) {
  // The century register lies apart from the others, so it is listed by hand; the loop adds
  // register 0 up to and including RTC_STATUS_D.
  std::vector<unsigned> ClockRegisters{RTC_CENTURY};
  for (unsigned Index = 0; Index <= RTC_STATUS_D; ++Index) {
    ClockRegisters.push_back(Index);
  }
  for (const unsigned Index : ClockRegisters) {
    // The value 0x20 fits a byte and bank 0 exists, so the register alone can be the reason for
    // the refusal. std::to_string makes the index decimal.
    const std::string Text = "0:" + std::to_string(Index) + "=0x20";
    SCOPED_TRACE(Text);
    EXPECT_NE(Refusal(Text).find(kClock), std::string::npos);
  }
}

TEST(CmosOption, WritesTheBytesBeforeTheFirstStepWithoutAnAccess) {
  chipset_sim::SessionOptions Options;
  Options.Trace = true;
  // The same byte is preset twice, 0x01 and then 0x41. The presets are applied in order, so regs
  // must show 0x41.
  Options.Cmos = {{0, CMOS_REPAIR_MARKER, 0x12},
                  {1, CMOS_EXT_SLEEP_FLAGS, 0x01},
                  {1, CMOS_EXT_SLEEP_FLAGS, 0x41}};
  chipset_sim::Session Run(Options);
  EXPECT_EQ(Run.Machine().trace.Total(), 0u);
  const chipset_sim::StepReport Registers = Run.Run({"regs", {}});
  EXPECT_EQ(Registers.Results["cmos_repair_marker"], 0x12) << "bank 0";
  EXPECT_EQ(Registers.Results["ext_sleep_flags"], 0x41) << "bank 1, the later preset";
  // Still zero after regs: reading the registers for the report adds nothing to the trace either.
  EXPECT_EQ(Run.Machine().trace.Total(), 0u);
}

// The presets one boot starts with, and whether the driver must then repair the clock.
struct BootCase {
  const char* Name;
  Words Presets;
  bool Repaired;
};

void PrintTo(const BootCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name).Field("Presets", Case.Presets);
}

// A valid clock is repaired at load only when the platform's force-repair byte asks for it.
TEST(CmosOption, TheHealthByteMakesTheDriverRepairAValidClockAtLoad) {
  SKIP_UNLESS_LISTED(test_support::CmosHealthHooks(), "CmosMarkerHook");
  const BootCase Cases[] = {
      {"NoPreset", {}, false},
      {"HealthByte", {"--cmos", "1:0x9F=0x55"}, true},
      {"HealthByteInDecimal", {"--cmos", "1:159=85"}, true},
      {"LaterPresetWins", {"--cmos", "1:0x9F=0x55", "--cmos", "1:0x9F=0x54"}, false},
      {"NextByte", {"--cmos", "1:0xA0=0x55"}, false},
  };
  for (const BootCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case));
    Words Arguments{"--json", "--clock", "2023-05-10T14:22:05"};
    Arguments.insert(Arguments.end(), Case.Presets.begin(), Case.Presets.end());
    Arguments.insert(Arguments.end(), {"boot", "regs"});
    const ProgramResult Result = RunChipsetSim(Arguments);
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    const nlohmann::json Steps = nlohmann::json::parse(Result.Out)["steps"];
    ASSERT_EQ(Steps.size(), 2u);
    EXPECT_EQ(Steps[0]["status"], "EFI_SUCCESS");
    EXPECT_EQ(Steps[0]["results"]["clock_repaired"], Case.Repaired);
    EXPECT_EQ(Steps[1]["results"]["cmos_repair_marker"], Case.Repaired ? CMOS_REPAIR_MARK : 0);
  }
}

TEST(CmosOption, BadTextEndsTheToolBeforeAnyStep) {
  // One text for each kind of refusal: a clock register, a bank that does not exist, and a preset
  // without a value.
  for (const char* Text : {"0:0x32=0x20", "2:0x9F=0x55", "1:0x9F"}) {
    SCOPED_TRACE(Text);
    const ProgramResult Result = RunChipsetSim({"--cmos", Text, "boot"});
    // Status 2 is for words refused before the run; a run that began and ended badly gives 1.
    EXPECT_EQ(Result.Status, 2);
    EXPECT_NE(Result.Err.find(std::string("--cmos: ")), std::string::npos) << Result.Err;
    EXPECT_NE(Result.Err.find(Text), std::string::npos) << Result.Err;
    EXPECT_EQ(Result.Out, "") << "no step ran";
  }
}

} // namespace
