#include "tests/support/case_printer.h"

#include "sim/status_text.h"

namespace test_support {

void PrintTo(Status S, std::ostream* Out) {
  *Out << sim::StatusText(S.Value);
}

CaseFields::CaseFields(std::ostream* Out, std::string_view Name) : Out_(Out) {
  *Out_ << Name;
}

CaseFields::~CaseFields() {
  *Out_ << (First_ ? "" : "}");
}

const char* CaseFields::Separator() {
  if (First_) {
    First_ = false;
    return " {";
  }
  return ", ";
}

} // namespace test_support
