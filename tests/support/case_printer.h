// GoogleTest's printers for the cases of parameterised and table tests: a failing case shows
// its name and fields rather than its bytes. A case struct's own PrintTo, beside it, lists its
// fields:
//
//   void PrintTo(const SetCase& Case, std::ostream* Out) {
//     test_support::CaseFields(Out, Case.Name).Field("Time", Case.Time)
//                                             .Field("Expected",
//                                             test_support::Status{Case.Expected});
//   }
#pragma once

#include <ostream>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/uefi/uefi_base.h"

namespace test_support {

// An EFI_STATUS printed by its name ("EFI_DEVICE_ERROR"); EFI_STATUS itself is an integer
// type, which GoogleTest prints as a number.
struct Status {
  EFI_STATUS Value;
};
void PrintTo(Status S, std::ostream* Out);

// Writes "Name {Field=Value, ...}", each value by its GoogleTest printer.
class CaseFields {
public:
  CaseFields(std::ostream* Out, std::string_view Name);
  CaseFields(const CaseFields&) = delete;
  CaseFields& operator=(const CaseFields&) = delete;
  ~CaseFields();

  template <typename T> CaseFields& Field(std::string_view Label, const T& Value) {
    *Out_ << Separator() << Label << '=' << testing::PrintToString(Value);
    return *this;
  }

private:
  const char* Separator();

  std::ostream* Out_;
  bool First_ = true;
};

} // namespace test_support
