// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/guid.h"

#include <cstdio>
#include <cstring>

namespace sim {

// Compares GUIDs as 16 raw bytes and converts them to and from the 36-character registry form;
// ParseGuid takes back what GuidText prints.
bool SameGuid(const EFI_GUID& A, const EFI_GUID& B) {
  return std::memcmp(&A, &B, sizeof A) == 0;
}

std::string GuidText(const EFI_GUID& Guid) {
  // 32 hex digits, 4 hyphens and the terminator.
  char Text[37];
  std::snprintf(Text, sizeof Text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", Guid.Data1,
                Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3],
                Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
  return Text;
}

bool ParseGuid(const std::string& Text, EFI_GUID& Guid) {
  unsigned int Data1 = 0, Data2 = 0, Data3 = 0, Bytes[8] = {};
  int Consumed = 0;
  int Fields = std::sscanf(Text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%n", &Data1, &Data2,
                           &Data3, &Bytes[0], &Bytes[1], &Bytes[2], &Bytes[3], &Bytes[4], &Bytes[5],
                           &Bytes[6], &Bytes[7], &Consumed);
  // The field widths are maxima, so a one-digit first field still scans as 11 fields but consumes
  // only 29 characters. The size test catches trailing text. Guid is written only after these
  // checks, so a failure leaves it untouched.
  if (Fields != 11 || Consumed != 36 || Text.size() != 36) {
    return false;
  }
  Guid.Data1 = Data1;
  Guid.Data2 = static_cast<UINT16>(Data2);
  Guid.Data3 = static_cast<UINT16>(Data3);
  for (int I = 0; I < 8; ++I) {
    Guid.Data4[I] = static_cast<UINT8>(Bytes[I]);
  }
  return true;
}

} // namespace sim
