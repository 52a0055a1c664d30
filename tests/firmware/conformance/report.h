// SPDX-License-Identifier: BSD-2-Clause-Patent
// The cases' verdicts: one console line per case, "PASS name" or "FAIL name: what was seen",
// and a closing "N passed, N failed" line that the test harness reads.
#pragma once

#include "platform/uefi/uefi_base.h"

bool Check(const char* Case, bool Passed);
bool CheckStatus(const char* Case, EFI_STATUS Seen, EFI_STATUS Expected);
bool CheckValue(const char* Case, UINT64 Seen, UINT64 Expected);
bool CheckBytes(const char* Case, const void* Seen, const void* Expected, UINTN Size);
void PrintSummary();
bool AllPassed();
