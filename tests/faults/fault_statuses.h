// SPDX-License-Identifier: BSD-2-Clause-Patent
// The statuses UEFI defines for each firmware call the driver makes, other
// than EFI_SUCCESS, with EFI_DEVICE_ERROR added where the call does not list it: any firmware
// may fail any call that way. Each list is one column of the fault matrix.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uefi/uefi_base.h"

namespace fault_matrix {

extern const std::vector<EFI_STATUS> CreateEventStatuses;       // CreateEvent, CreateEventEx
extern const std::vector<EFI_STATUS> InstallProtocolStatuses;   // InstallProtocolInterface
extern const std::vector<EFI_STATUS> InstallMultipleStatuses;   // InstallMultipleProtocolInterfaces
extern const std::vector<EFI_STATUS> UninstallProtocolStatuses; // UninstallProtocolInterface
extern const std::vector<EFI_STATUS> LocateProtocolStatuses;    // LocateProtocol
extern const std::vector<EFI_STATUS> EventStatuses;             // SignalEvent, CloseEvent
extern const std::vector<EFI_STATUS> CalculateCrc32Statuses;
extern const std::vector<EFI_STATUS> ReportStatusCodeStatuses;
extern const std::vector<EFI_STATUS> InSmmStatuses;
extern const std::vector<EFI_STATUS> GetVariableStatuses;
extern const std::vector<EFI_STATUS> SetVariableStatuses;
extern const std::vector<EFI_STATUS> ConvertPointerStatuses;

// A row's name: the status it injects.
std::string StatusRowName(const testing::TestParamInfo<EFI_STATUS>& Info);

} // namespace fault_matrix

// One row per status of the list for the call that Suite fails; the list's name prefixes the
// rows, the status names each.
#define FAULT_ROWS(Suite, Statuses)                                                                \
  INSTANTIATE_TEST_SUITE_P(Statuses, Suite, testing::ValuesIn(fault_matrix::Statuses),             \
                           fault_matrix::StatusRowName)
