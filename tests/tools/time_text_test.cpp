// SPDX-License-Identifier: BSD-2-Clause-Patent
// Time records as chipset-sim reads and prints them: every field up to the limit of its EFI_TIME
// member, values that fit but are invalid passed on unchanged, anything larger rejected.
#include <tuple>

#include <gtest/gtest.h>

#include "sim/text/calendar_text.h"
#include "tests/support/case_printer.h"
#include "tests/support/efi_time.h"
#include "tools/chipset_sim/time_record_text.h"

namespace {

using chipset_sim::ParseTime;
using sim::TimeText;

using test_support::Efi;
using test_support::WithNanosecond;
// ParseTime's time zone when the text gives none.
constexpr INT16 kUnspecified = EFI_UNSPECIFIED_TIMEZONE;

// EFI_TIME is a plain C structure without operator==, so its members are compared as a tuple. The
// 8-bit members are widened to int because GoogleTest would otherwise print them as characters.
// The padding members are compared too, so ParseTime must fill them with the same values as Efi
// does.
auto Fields(const EFI_TIME& T) {
  return std::tuple(T.Year, int{T.Month}, int{T.Day}, int{T.Hour}, int{T.Minute}, int{T.Second},
                    int{T.Pad1}, T.Nanosecond, T.TimeZone, int{T.Daylight}, int{T.Pad2});
}

struct ReadCase {
  const char* Text;
  EFI_TIME Time;
};

void PrintTo(const ReadCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "ReadCase").Field("Text", Case.Text).Field("Time", Case.Time);
}

// Leading zeros are optional, and tz and dst may come in either order. The last two rows take the
// fields to their limits: 0 and 255 for the 8-bit ones, 65535 for the year, -32768 and 32767 for
// the time zone.
const ReadCase kReadCases[] = {
    {"2024-02-29T12:00:00", Efi(2024, 2, 29, 12, 0, 0, kUnspecified)},
    {"2024-2-9T1:2:3", Efi(2024, 2, 9, 1, 2, 3, kUnspecified)},
    {"2024-02-29T12:00:00,tz=-300,dst=1", Efi(2024, 2, 29, 12, 0, 0, -300, 1)},
    {"2024-02-29T12:00:00,dst=3,tz=60", Efi(2024, 2, 29, 12, 0, 0, 60, 3)},
    {"2024-02-29T12:00:00,tz=0", Efi(2024, 2, 29, 12, 0, 0, 0)},
    // Invalid for the driver but within the fields: passed on as written.
    {"2023-02-30T25:61:61", Efi(2023, 2, 30, 25, 61, 61, kUnspecified)},
    {"0-0-0T0:0:0,tz=-32768", Efi(0, 0, 0, 0, 0, 0, -32768)},
    {"65535-255-255T255:255:255,tz=32767,dst=255", Efi(65535, 255, 255, 255, 255, 255, 32767, 255)},
};

TEST(ParseTime, ReadsEveryFieldAsWritten) {
  for (const ReadCase& Case : kReadCases) {
    SCOPED_TRACE(testing::PrintToString(Case));
    const std::optional<EFI_TIME> Time = ParseTime(Case.Text);
    // Stops here if there is no value, because the optional is dereferenced next.
    ASSERT_TRUE(Time.has_value());
    EXPECT_EQ(Fields(*Time), Fields(Case.Time));
  }
}

// Day 285 would become 29 if it were cut to 8 bits, so the range must be checked before the value
// is stored. The form is strict as well: the space between date and time that TimeText prints is
// refused, and so is its ns= field, so printed text cannot be fed back as it is.
const char* const kNotTimeRecords[] = {
    // A field one past its member's range.
    "65536-01-01T00:00:00",
    "2024-256-01T00:00:00",
    "2024-02-256T00:00:00",
    "2024-02-285T12:00:00",
    "2024-02-29T256:00:00",
    "2024-02-29T12:256:00",
    "2024-02-29T12:00:256",
    "2024-02-29T12:00:00,tz=32768",
    "2024-02-29T12:00:00,tz=-32769",
    "2024-02-29T12:00:00,tz=99999999999",
    "2024-02-29T12:00:00,dst=256",
    "99999999999999999999-01-01T00:00:00",
    // Not the form.
    "",
    "2024-02-29",
    "2024-02-29 12:00:00",
    "2024-02-29T12:00",
    "2024-02-29T12:00:00Z",
    "-2024-02-29T12:00:00",
    "2024-02-29T+12:00:00",
    "2024-02-29T12:00:00,tz=",
    "2024-02-29T12:00:00,dst=-1",
    "2024-02-29T12:00:00,ns=5",
    "2024-02-29T12:00:00;tz=60",
};

// ParseTime reports a refusal with an empty optional instead of an exception, so ExpectRejected is
// not used here.
TEST(ParseTime, RejectsWhatIsNoTimeRecord) {
  for (const char* Text : kNotTimeRecords) {
    EXPECT_FALSE(ParseTime(Text).has_value()) << Text;
  }
}

struct TextCase {
  EFI_TIME Time;
  const char* Text;
};

void PrintTo(const TextCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "TextCase").Field("Time", Case.Time).Field("Text", Case.Text);
}

// The year is padded to four digits and the other date and time fields to two, but these are
// minimum widths: 65535 and 255 are printed in full. A time zone of 0 stays distinct from an
// unspecified one, which is printed as a word. Only the row that is given a nanosecond value ends
// in ns=.
const TextCase kTextCases[] = {
    {Efi(2024, 2, 29, 12, 0, 0, kUnspecified), "2024-02-29 12:00:00 tz=unspecified dst=0"},
    {Efi(2024, 2, 29, 12, 0, 0, -300, 1), "2024-02-29 12:00:00 tz=-300 dst=1"},
    {Efi(2024, 2, 29, 12, 0, 0, 0), "2024-02-29 12:00:00 tz=0 dst=0"},
    {Efi(5, 1, 2, 3, 4, 5, kUnspecified), "0005-01-02 03:04:05 tz=unspecified dst=0"},
    {Efi(65535, 255, 255, 255, 255, 255, -32768, 255),
     "65535-255-255 255:255:255 tz=-32768 dst=255"},
    {WithNanosecond(Efi(2024, 2, 29, 12, 0, 0, kUnspecified), 999999999),
     "2024-02-29 12:00:00 tz=unspecified dst=0 ns=999999999"},
};

// The whole line is compared, so the order of the fields and the spaces between them are part of
// what is fixed here.
TEST(TimeText, PrintsEveryField) {
  for (const TextCase& Case : kTextCases) {
    SCOPED_TRACE(testing::PrintToString(Case));
    EXPECT_EQ(TimeText(Case.Time), Case.Text);
  }
}

} // namespace
