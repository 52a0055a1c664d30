// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "fault_statuses.h"

#include "sim/text/status_text.h"

namespace fault_matrix {

// Supplies the parameters of the fault tests: status lists and the function that turns a status
// into a row name. A suite instantiated over a list runs its test once per element, so adding a
// status adds a row to each suite that uses that list. The vectors are built before main, and
// googletest reads them only when it is initialised, so suites in other source files find them
// filled.
const std::vector<EFI_STATUS> CreateEventStatuses = {EFI_INVALID_PARAMETER, EFI_OUT_OF_RESOURCES,
                                                     EFI_DEVICE_ERROR};
const std::vector<EFI_STATUS> InstallProtocolStatuses = {EFI_OUT_OF_RESOURCES,
                                                         EFI_INVALID_PARAMETER, EFI_DEVICE_ERROR};
const std::vector<EFI_STATUS> InstallMultipleStatuses = {EFI_ALREADY_STARTED, EFI_OUT_OF_RESOURCES,
                                                         EFI_INVALID_PARAMETER, EFI_DEVICE_ERROR};
const std::vector<EFI_STATUS> UninstallProtocolStatuses = {EFI_NOT_FOUND, EFI_ACCESS_DENIED,
                                                           EFI_INVALID_PARAMETER, EFI_DEVICE_ERROR};
const std::vector<EFI_STATUS> LocateProtocolStatuses = {EFI_INVALID_PARAMETER, EFI_NOT_FOUND,
                                                        EFI_DEVICE_ERROR};
// SignalEvent and CloseEvent list EFI_SUCCESS alone.
const std::vector<EFI_STATUS> EventStatuses = {EFI_DEVICE_ERROR};
const std::vector<EFI_STATUS> CalculateCrc32Statuses = {EFI_INVALID_PARAMETER, EFI_DEVICE_ERROR};
const std::vector<EFI_STATUS> ReportStatusCodeStatuses = {EFI_DEVICE_ERROR, EFI_UNSUPPORTED};
const std::vector<EFI_STATUS> InSmmStatuses = {EFI_INVALID_PARAMETER, EFI_DEVICE_ERROR};
// The capsule probe suite takes its sleep branch on EFI_BUFFER_TOO_SMALL alone and its warm-reset
// branch on the other five, so without that element the first branch would never run.
const std::vector<EFI_STATUS> GetVariableStatuses = {EFI_NOT_FOUND,          EFI_BUFFER_TOO_SMALL,
                                                     EFI_INVALID_PARAMETER,  EFI_DEVICE_ERROR,
                                                     EFI_SECURITY_VIOLATION, EFI_UNSUPPORTED};
const std::vector<EFI_STATUS> SetVariableStatuses = {
    EFI_INVALID_PARAMETER,  EFI_OUT_OF_RESOURCES, EFI_DEVICE_ERROR, EFI_WRITE_PROTECTED,
    EFI_SECURITY_VIOLATION, EFI_NOT_FOUND,        EFI_UNSUPPORTED};
const std::vector<EFI_STATUS> ConvertPointerStatuses = {EFI_NOT_FOUND, EFI_INVALID_PARAMETER,
                                                        EFI_UNSUPPORTED, EFI_DEVICE_ERROR};

// Googletest needs row names that are unique within an instantiation and made of letters, digits
// or underscores, so a status may stand only once in a list.
std::string StatusRowName(const testing::TestParamInfo<EFI_STATUS>& Info) {
  return sim::StatusText(Info.param);
}

} // namespace fault_matrix
