// Putting a sleep type into a PM1_CNT value.
#pragma once

#include "platform/registers/acpi_pm.h"
#include "platform/uefi/uefi_base.h"

// PM1_CNT with SLP_TYP replaced by SleepType; every other bit, SLP_EN included, as given.
constexpr UINT32 WithSleepType(UINT32 Pm1Cnt, UINT32 SleepType) {
  return (Pm1Cnt & ~PM1_CNT_SLP_TYP_MASK) | Pm1CntSleepType(SleepType);
}

// Writing SLP_EN together with a sleep type starts that sleep state at once.
constexpr UINT32 EnteringSleepType(UINT32 Pm1Cnt, UINT32 SleepType) {
  return WithSleepType(Pm1Cnt, SleepType) | PM1_CNT_SLP_EN;
}

static_assert(EnteringSleepType(0x0800, SLEEP_TYPE_S5) == 0x3400);
static_assert(WithSleepType(0x1001, SLEEP_TYPE_S3) == 0x0C01);
