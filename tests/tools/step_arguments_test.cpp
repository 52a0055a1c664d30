// SPDX-License-Identifier: BSD-2-Clause-Patent
// The parsers of step arguments: each kind's valid forms up to its limits, and the words one
// past them rejected with a message naming the word.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "reset/reset_system.h"
#include "sim/firmware/guid.h"
#include "tests/support/case_printer.h"
#include "tests/tools/rejection.h"
#include "tools/chipset_sim/step_arguments.h"

namespace {

using namespace chipset_sim;
using chipset_sim_test::ExpectRejected;

// Runs each parser of step arguments over two tables: words it must accept, with the value
// expected, and words it must refuse. A refusal goes through ExpectRejected, which wants a
// std::invalid_argument whose message contains the word. Limits are tested from both sides, the
// largest value in the first table and the next one in the second. The parsers are called
// directly, so no simulation runs.
template <typename Value> struct ValueCase {
  const char* Word;
  Value Expected;
};

// The last word has 20 hexadecimal digits but the value 16: leading zeros are fine, so the limit
// is on the value and not on the length.
const ValueCase<UINT32> kCounts[] = {
    {"0", 0},
    {"7", 7},
    {"010", 10}, // decimal, not octal
    {"4294967295", 0xFFFFFFFF},
    {"0x0", 0},
    {"0xFFFFFFFF", 0xFFFFFFFF},
    {"0Xff", 0xFF},
    {"0x00000000000000000010", 0x10},
};

// 4294967296 is 2^32, one past the range. 99999999999999999999 does not fit 64 bits either, so a
// parser that adds up in a wider type must still notice the overflow. Signs and spaces are
// refused, which strtoul would let through.
const char* const kNotCounts[] = {
    "",
    "abc",
    "-1",
    "+1",
    " 1",
    "1 ",
    "1e3",
    "4294967296",
    "0x",
    "0xG",
    "0x-1",
    "0x100000000",
    "99999999999999999999",
    "0b1",
    "1.0",
};

TEST(ParseCount, ReadsDecimalAndHexadecimalUpTo32Bits) {
  for (const auto& Case : kCounts) {
    EXPECT_EQ(ParseCount(Case.Word), Case.Expected) << Case.Word;
  }
  for (const char* Word : kNotCounts) {
    SCOPED_TRACE(Word);
    ExpectRejected([&] { ParseCount(Word); }, Word);
  }
}

// Its 64-bit type makes the products in the table below 64-bit as well.
constexpr uint64_t kSecond = 1'000'000'000;

// The long words are the largest whole counts whose nanoseconds fit 64 bits. UINT64_MAX is about
// 18446744073.7 seconds, so 18446744073s fits and 18446744074s does not; 5124095h is 18446742000
// seconds, and one hour more is too much.
const ValueCase<uint64_t> kDurations[] = {
    {"0s", 0},
    {"1ns", 1},
    {"1us", 1'000},
    {"1ms", 1'000'000},
    {"5s", 5 * kSecond},
    {"2min", 120 * kSecond},
    {"3h", 3 * 3600 * kSecond},
    {"18446744073709551615ns", UINT64_MAX},
    {"18446744073709551us", uint64_t{18446744073709551} * 1000},
    {"18446744073s", kSecond * 18446744073},
    {"307445734min", kSecond * 307445734 * 60},
    {"5124095h", kSecond * 5124095 * 3600},
};

// The number can fit while its product does not: 18446744073709552us is 18446744073709552000 ns,
// which would wrap to 384 ns if the multiplication were not checked.
const char* const kNotDurations[] = {
    "",
    "5",
    "s",
    "5sec",
    "5S",
    "-1s",
    "+1s",
    "5 s",
    "1.5s",
    "0x10s",
    "18446744073709551616ns",
    "18446744073709552us",
    "18446744074s",
    "307445735min",
    "5124096h",
    "99999999999999999999s",
};

TEST(ParseDuration, ReadsEveryUnitUpTo64BitsOfNanoseconds) {
  for (const auto& Case : kDurations) {
    EXPECT_EQ(ParseDuration(Case.Word), Case.Expected) << Case.Word;
  }
  for (const char* Word : kNotDurations) {
    SCOPED_TRACE(Word);
    ExpectRejected([&] { ParseDuration(Word); }, Word);
  }
}

TEST(ParseSwitch, ReadsOnAndOffOnly) {
  EXPECT_TRUE(ParseSwitch("on"));
  EXPECT_FALSE(ParseSwitch("off"));
  for (const char* Word : {"", "ON", "Off", "1", "yes", "on "}) {
    SCOPED_TRACE(Word);
    ExpectRejected([&] { ParseSwitch(Word); }, Word);
  }
}

// The same digits as the platform= word below. The last eight bytes are split 2 and 6 in the text,
// so misplaced bytes would show.
constexpr EFI_GUID kOtherGuid = {
    0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

struct ResetCase {
  const char* Word;
  UINT32 Type;
  std::optional<EFI_GUID> Data;
};

void PrintTo(const ResetCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Word)
      .Field("Type", Case.Type)
      .Field("Data", Case.Data ? sim::GuidText(*Case.Data) : "none");
}

// "platform" alone brings a default GUID, while "3" gives the same type without one. A numeric
// type needs only to fit 32 bits and may be one that has no name.
const ResetCase kResets[] = {
    {"cold", EfiResetCold, std::nullopt},
    {"warm", EfiResetWarm, std::nullopt},
    {"shutdown", EfiResetShutdown, std::nullopt},
    {"platform", EfiResetPlatformSpecific, PlatformResetGuid},
    {"platform=01234567-89AB-CDEF-0123-456789ABCDEF", EfiResetPlatformSpecific, kOtherGuid},
    // A type by number carries no ResetData.
    {"3", EfiResetPlatformSpecific, std::nullopt},
    {"0", EfiResetCold, std::nullopt},
    {"0xFFFFFFFF", 0xFFFFFFFF, std::nullopt},
};

// The GUIDs here are one digit short and one digit long, and "platformx" shows that a matching
// beginning is not enough.
const char* const kNotResets[] = {
    "",
    "Cold",
    "reboot",
    "platformx",
    "platform=",
    "platform=nope",
    "platform=01234567-89AB-CDEF-0123-456789ABCDE",
    "platform=01234567-89AB-CDEF-0123-456789ABCDEF0",
    "-1",
    "4294967296",
};

TEST(ParseReset, ReadsEveryKindWithItsResetData) {
  for (const ResetCase& Case : kResets) {
    SCOPED_TRACE(testing::PrintToString(Case));
    const ResetRequest Request = ParseReset(Case.Word);
    EXPECT_EQ(Request.Type, Case.Type);
    // An ASSERT, because both optionals are dereferenced below when the case has data.
    ASSERT_EQ(Request.Data.has_value(), Case.Data.has_value());
    if (Case.Data) {
      EXPECT_TRUE(sim::SameGuid(*Request.Data, *Case.Data)) << sim::GuidText(*Request.Data);
    }
  }
  for (const char* Word : kNotResets) {
    SCOPED_TRACE(Word);
    ExpectRejected([&] { ParseReset(Word); }, Word);
  }
}

// February 30 passes because only the range of the field is checked, not the calendar. Day 285
// does not fit 8 bits; cut down to them it would be 285 - 256 = 29, a valid date that hides the
// mistake.
TEST(ParseTimeArgument, NamesTheRecordItRejects) {
  EXPECT_EQ(ParseTimeArgument("2023-02-30T08:15:00").Day, 30);
  ExpectRejected([] { ParseTimeArgument("2024-02-285T12:00:00"); }, "2024-02-285T12:00:00");
}

} // namespace
