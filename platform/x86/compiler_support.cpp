// SPDX-License-Identifier: BSD-2-Clause-Patent
// The few library routines clang emits calls to in freestanding code (structure copies and
// clears). Written as plain byte loops; the attribute keeps the compiler from turning the
// loops back into calls to themselves.
#include <stddef.h>

extern "C" {

__attribute__((no_builtin)) void* memcpy(void* Destination, const void* Source, size_t Length) {
  auto* To = static_cast<unsigned char*>(Destination);
  const auto* From = static_cast<const unsigned char*>(Source);
  for (size_t I = 0; I < Length; ++I) {
    To[I] = From[I];
  }
  return Destination;
}

__attribute__((no_builtin)) void* memset(void* Buffer, int Value, size_t Length) {
  auto* To = static_cast<unsigned char*>(Buffer);
  for (size_t I = 0; I < Length; ++I) {
    To[I] = static_cast<unsigned char>(Value);
  }
  return Buffer;
}

} // extern "C"
