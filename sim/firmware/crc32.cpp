// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/crc32.h"

#include <cstring>
#include <vector>

#include <zlib.h>

namespace sim {

UINT32 Crc32(const void* Data, UINTN Size) {
  // zlib takes at most 4 GiB per call; a firmware table is far smaller, but a caller's buffer
  // need not be, so feed it in pieces.
  uLong Crc = crc32(0L, Z_NULL, 0);
  const Bytef* Bytes = static_cast<const Bytef*>(Data);
  while (Size > 0) {
    uInt Piece = Size > 0x40000000 ? 0x40000000 : static_cast<uInt>(Size);
    Crc = crc32(Crc, Bytes, Piece);
    Bytes += Piece;
    Size -= Piece;
  }
  return static_cast<UINT32>(Crc);
}

namespace {

UINT32 HeaderCrc(const EFI_TABLE_HEADER& Header) {
  std::vector<unsigned char> Copy(Header.HeaderSize);
  std::memcpy(Copy.data(), &Header, Header.HeaderSize);
  std::memset(Copy.data() + offsetof(EFI_TABLE_HEADER, CRC32), 0, sizeof Header.CRC32);
  return Crc32(Copy.data(), Copy.size());
}

} // namespace

void UpdateTableCrc32(EFI_TABLE_HEADER& Header) {
  Header.CRC32 = HeaderCrc(Header);
}

bool TableCrc32Valid(const EFI_TABLE_HEADER& Header) {
  return Header.CRC32 == HeaderCrc(Header);
}

} // namespace sim
