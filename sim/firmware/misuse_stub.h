// SPDX-License-Identifier: BSD-2-Clause-Patent
// Table slots that must never be called: the firmware fills every slot the driver has no
// business using, or may no longer use, with a function of the slot's own type that records
// the call and throws FirmwareMisuse naming it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/uefi/uefi_base.h"

namespace sim {

// A service name as a template argument.
template <size_t N> struct ServiceName {
  char Text[N];
  constexpr ServiceName(const char (&Name)[N]) { std::copy_n(Name, N, Text); }
};

enum class MisuseKind {
  Unexpected,        // a service the driver never uses
  NotInstalled,      // a runtime service slot the driver has not written yet
  PhysicalTableStale // a call through the physical runtime table after SetVirtualAddressMap
};

[[noreturn]] void ReportMisuse(const char* Service, MisuseKind Kind);

template <typename Function> struct MisuseStub;

template <typename R, typename... A> struct MisuseStub<R(EFIAPI*)(A...)> {
  template <ServiceName Name, MisuseKind Kind> static R EFIAPI Call(A...) {
    ReportMisuse(Name.Text, Kind);
  }
};

template <typename R, typename... A> struct MisuseStub<R(EFIAPI*)(A..., ...)> {
  template <ServiceName Name, MisuseKind Kind> static R EFIAPI Call(A..., ...) {
    ReportMisuse(Name.Text, Kind);
  }
};

// Fills Table.Slot with the stub for it: SIM_MISUSE_SLOT(Boot, AllocatePool, Unexpected).
#define SIM_MISUSE_SLOT(Table, Slot, Kind)                                                         \
  (Table).Slot = ::sim::MisuseStub<decltype((Table).Slot)>::Call<#Slot, ::sim::MisuseKind::Kind>

} // namespace sim
