// SPDX-License-Identifier: BSD-2-Clause-Patent
// The processor's control register CR0: the cache-control bits the driver sets.
#pragma once

#include <stdint.h>

inline constexpr uint64_t CR0_NW = uint64_t{1} << 29; // not write-through
inline constexpr uint64_t CR0_CD = uint64_t{1} << 30; // cache disable
