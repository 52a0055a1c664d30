// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/support/case_printer.h"

#include <cstdio>

#include "sim/text/calendar_text.h"
#include "sim/text/status_text.h"

namespace test_support {

void PrintTo(Status S, std::ostream* Out) {
  *Out << sim::StatusText(S.Value);
}

void PrintValue(const char* Text, std::ostream* Out) {
  // Streaming a null character pointer is undefined, so it is caught first.
  if (Text == nullptr) {
    *Out << "null";
    return;
  }
  *Out << '"' << Text << '"';
}

void PrintValue(bool Flag, std::ostream* Out) {
  *Out << (Flag ? "true" : "false");
}

void PrintValue(uint8_t Byte, std::ostream* Out) {
  char Text[8];
  std::snprintf(Text, sizeof(Text), "0x%02X", Byte);
  *Out << Text;
}

void PrintValue(std::chrono::sys_seconds Time, std::ostream* Out) {
  *Out << sim::DateTimeText(Time);
}

void PrintValue(std::chrono::seconds Duration, std::ostream* Out) {
  *Out << Duration.count() << " s";
}

CaseFields::CaseFields(std::ostream* Out, std::string_view Name) : out_(Out) {
  *out_ << Name;
}

// The first field writes the opening brace, so a case without fields gets neither.
CaseFields::~CaseFields() {
  *out_ << (first_ ? "" : "}");
}

} // namespace test_support
