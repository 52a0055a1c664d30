// SPDX-License-Identifier: BSD-2-Clause-Patent
// GoogleTest's printers for the cases of parameterised and table tests: a failing case shows
// its name and fields rather than its bytes. A case struct's own PrintTo, beside it, lists its
// fields:
//
//   void PrintTo(const SetCase& Case, std::ostream* Out) {
//     test_support::CaseFields(Out, Case.Name)
//         .Field("Time", Case.Time)
//         .Field("Expected", test_support::Status{Case.Expected});
//   }
//
// prints 'LeapDay {Time=2024-02-29 12:00:00.000000000 tz=0 dst=0 pad1=0 pad2=0,
// Expected=EFI_SUCCESS}'.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uefi/uefi_base.h"

namespace test_support {

// An EFI_STATUS printed by its name ("EFI_DEVICE_ERROR"); EFI_STATUS itself is an integer
// type, which GoogleTest prints as a number.
struct Status {
  EFI_STATUS Value;
};
void PrintTo(Status S, std::ostream* Out);

// A field's value as a case shows it: text quoted, bytes in hex, calendar times as dates, an
// empty optional as "none", sequences in braces, anything else by its GoogleTest printer.
void PrintValue(const char* Text, std::ostream* Out);
void PrintValue(bool Flag, std::ostream* Out);
void PrintValue(uint8_t Byte, std::ostream* Out);
void PrintValue(std::chrono::sys_seconds Time, std::ostream* Out);
void PrintValue(std::chrono::seconds Duration, std::ostream* Out);
template <typename T> void PrintValue(const T& Value, std::ostream* Out);
template <typename T> void PrintValue(const std::optional<T>& Value, std::ostream* Out);
template <typename T> void PrintValue(const std::vector<T>& Values, std::ostream* Out);

template <typename T> void PrintValue(const std::optional<T>& Value, std::ostream* Out) {
  if (!Value) {
    *Out << "none";
    return;
  }
  PrintValue(*Value, Out);
}
template <typename T> void PrintValue(const std::vector<T>& Values, std::ostream* Out) {
  *Out << '{';
  for (size_t I = 0; I < Values.size(); ++I) {
    *Out << (I == 0 ? "" : ", ");
    PrintValue(Values[I], Out);
  }
  *Out << '}';
}
template <typename T> void PrintValue(const T& Value, std::ostream* Out) {
  *Out << testing::PrintToString(Value);
}

// Writes "Name {Field=Value, ...}" as the object goes out of scope.
class CaseFields {
public:
  CaseFields(std::ostream* Out, std::string_view Name);
  CaseFields(const CaseFields&) = delete;
  CaseFields& operator=(const CaseFields&) = delete;
  ~CaseFields();

  template <typename T> CaseFields& Field(std::string_view Label, const T& Value) {
    *out_ << (first_ ? " {" : ", ") << Label << '=';
    first_ = false;
    PrintValue(Value, out_);
    return *this;
  }

private:
  std::ostream* out_;
  bool first_ = true;
};

} // namespace test_support
