// Read-modify-write of the chipset's byte registers: the bits in Clear cleared, then the bits
// in Set set, in one write.
#pragma once

#include "platform/chipset_io.h"
#include "platform/uefi/uefi_base.h"

inline void UpdatePmRegister(UINT8 Index, UINT8 Clear, UINT8 Set) {
  WritePmRegister(Index, (ReadPmRegister(Index) & static_cast<UINT8>(~Clear)) | Set);
}

inline void UpdateChipsetWindow8(UINT32 Offset, UINT8 Clear, UINT8 Set) {
  WriteChipsetWindow8(Offset, (ReadChipsetWindow8(Offset) & static_cast<UINT8>(~Clear)) | Set);
}
