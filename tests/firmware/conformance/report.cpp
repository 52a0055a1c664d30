// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/conformance/report.h"

#include "tests/firmware/uefi_app/console.h"

namespace {

UINTN Passed;
UINTN Failed;

Line& Verdict(Line& Out, const char* Case, bool Pass) {
  ++(Pass ? Passed : Failed);
  return Out.Text(Pass ? "PASS " : "FAIL ").Text(Case);
}

} // namespace

bool Check(const char* Case, bool Pass) {
  Line Out;
  Verdict(Out, Case, Pass).Print();
  return Pass;
}

bool CheckStatus(const char* Case, EFI_STATUS Seen, EFI_STATUS Expected) {
  return CheckValue(Case, Seen, Expected);
}

bool CheckValue(const char* Case, UINT64 Seen, UINT64 Expected) {
  Line Out;
  Verdict(Out, Case, Seen == Expected);
  if (Seen != Expected) {
    Out.Text(": ").Hex(Seen).Text(", expected ").Hex(Expected);
  }
  Out.Print();
  return Seen == Expected;
}

bool CheckBytes(const char* Case, const void* Seen, const void* Expected, UINTN Size) {
  const auto* Got = static_cast<const UINT8*>(Seen);
  const auto* Want = static_cast<const UINT8*>(Expected);
  UINTN First = 0;
  // Stops at the first difference, so First == Size means that everything matched; a Size of 0
  // passes.
  while (First < Size && Got[First] == Want[First]) {
    ++First;
  }
  Line Out;
  Verdict(Out, Case, First == Size);
  if (First < Size) {
    Out.Text(": byte ").Decimal(static_cast<INT64>(First)).Text(" is ").Hex(Got[First]);
    Out.Text(", expected ").Hex(Want[First]);
  }
  Out.Print();
  return First == Size;
}

void PrintSummary() {
  Line Out;
  Out.Decimal(static_cast<INT64>(Passed)).Text(" passed, ");
  Out.Decimal(static_cast<INT64>(Failed)).Text(" failed").Print();
}

bool AllPassed() {
  return Failed == 0;
}
