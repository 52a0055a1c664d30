// SPDX-License-Identifier: BSD-2-Clause-Patent
// The fault matrix of the entry: each firmware call the start-up makes fails with each status
// the firmware may give, and the row asserts the entry's status, what is installed or taken
// back, the flags, and what the clock check stored. Rows the driver's rules decide say
// "Decided:", rows left to this implementation say "Chosen:".
#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "driver/driver_entry.h"
#include "platform/chipset_io.h"
#include "platform/firmware_services.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "platform/uefi/reset_notification_protocol.h"
#include "platform/uefi/status_code_protocol.h"
#include "reset/reset_system_group.h"
#include "rtc/rtc_time_services.h"
#include "rtc/rtc_variables.h"
#include "sim/firmware/crc32.h"
#include "tests/support/calendar_time.h"
#include "tests/support/platform_test.h"

#include "fault_statuses.h"
#include "rtc_test_support.h"

namespace fault_matrix {
namespace {

using sim::FirmwareService;

// A valid clock, and "EfiTime" holding a zone of its own, so that defaults show.
const std::vector<uint8_t> kStoredZone = rtc_test::TimeZoneBytes(-60, EFI_TIME_ADJUST_DAYLIGHT);

// Base of the entry's suites. The driver is not started here: each test arms its fault first and
// then runs the entry, because the calls under test happen during start-up. Each suite derives a
// class of its own so that FAULT_ROWS can give it its own status list.
class EntryFault : public test_support::PlatformTest,
                   public testing::WithParamInterface<EFI_STATUS> {
protected:
  // The clock and the variable must be in place before a test body starts the driver. Tests look
  // for these values later: the year 2023 after a repair, and the zone -60 read back from the
  // driver.
  EntryFault() {
    P.machine.cmos.SetTime(test_support::At(2023, 5, 10, 14));
    P.firmware.Variables().Put(
        {EfiTimeVariableName, RtcVariableGuid, RTC_VARIABLE_ATTRIBUTES, kStoredZone});
  }

  // The row's parameter is the status injected. The subject narrows the fault to one protocol,
  // event group or variable; left empty, it covers the service's calls whatever they act on. The
  // fault outlasts a single call, so a test that needs the service working again must clear it.
  void Fail(FirmwareService Service, sim::FaultSubject Subject = {}) {
    P.firmware.Faults().Fail(Service, GetParam(), std::move(Subject));
  }
  // Asks the simulator's protocol database directly, so a fault armed on LocateProtocol does not
  // distort the answer.
  bool Installed(const EFI_GUID& Protocol) {
    return !P.firmware.Protocols().HandlesWith(Protocol).empty();
  }
  // One slot stands for the whole set here; ExpectSlotsRestored compares five.
  bool SlotsPublished() { return P.Runtime()->GetTime == GetTime; }
  // Reads through the runtime table, as an operating system would. A failed call is recorded but
  // does not end the test, so Time starts zeroed to give the caller defined fields.
  EFI_TIME Now() {
    EFI_TIME Time = {};
    EXPECT_EQ(P.Runtime()->GetTime(&Time, nullptr), EFI_SUCCESS);
    return Time;
  }
  // Everything published as a successful entry leaves it.
  void ExpectPublished(bool Metronome = true, bool Reset = true, bool ResetNotification = true) {
    // A false argument demands that the protocol is absent; it does not merely skip the check.
    EXPECT_TRUE(SlotsPublished());
    EXPECT_EQ(Installed(EFI_METRONOME_ARCH_PROTOCOL_GUID), Metronome);
    EXPECT_EQ(Installed(EFI_RESET_NOTIFICATION_PROTOCOL_GUID), ResetNotification);
    EXPECT_EQ(Installed(EFI_RESET_ARCH_PROTOCOL_GUID), Reset);
    // No argument for this one: when its installation fails the entry fails too, so a successful
    // entry must have it.
    EXPECT_TRUE(Installed(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID));
  }
  // Boot services must end before the address map may be set. The ASSERT leaves only this helper,
  // so the calling test runs on after a failure.
  void SwitchToVirtual() {
    P.firmware.ExitBootServices();
    ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  }
  // Reads the variable store itself, not GetVariable, so an armed fault cannot interfere. A
  // missing variable gives an empty vector, which differs from kStoredZone and so fails the
  // comparison.
  std::vector<UINT8> StoredEfiTime() {
    const sim::Variable* V = P.firmware.Variables().Find(EfiTimeVariableName, RtcVariableGuid);
    return V != nullptr ? V->Data : std::vector<UINT8>{};
  }
};

// E1, created by the start-up sequence alone: failed there, and not when the entry creates E2.
class WindowConversionEvent : public EntryFault {};
// Both conversion events belong to the same group, so the fault's subject cannot tell them apart.
// Running the entry in its two halves and clearing the fault in between confines it to the first.
TEST_P(WindowConversionEvent, LeavesTheWindowPhysical) {
  SCOPED_TRACE("Decided: the event creation's status is not examined; a pointer whose "
               "conversion event is missing keeps its physical value");
  Fail(FirmwareService::CreateEventEx, EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE);
  RunStartupSequence(P.firmware.ImageHandle(), P.firmware.SystemTable());
  P.firmware.Faults().Clear();
  ASSERT_EQ(InstallDriverServices(P.firmware.ImageHandle()), EFI_SUCCESS);
  ExpectPublished();
  // Has to be checked before SwitchToVirtual, which ends boot services.
  EXPECT_EQ(AfterExitBootServices, FALSE);
  SwitchToVirtual();
  // The two pointers part ways: the chipset window stays at the board's physical base, while the
  // table pointer, whose event was created, has moved to its virtual address.
  EXPECT_EQ(ChipsetMmioBase, BOARD_CHIPSET_MMIO_BASE);
  EXPECT_EQ(RuntimeServices, P.firmware.VirtualRuntimeServices());
}
FAULT_ROWS(WindowConversionEvent, CreateEventStatuses);

class EfiTimeReadAtLoad : public EntryFault {};
TEST_P(EfiTimeReadAtLoad, GivesTheDefaultZone) {
  SCOPED_TRACE("Decided: \"EfiTime\" missing or unreadable gives TimeZone 2047 and Daylight 0, "
               "never reported; a valid clock is not written");
  Fail(FirmwareService::GetVariable, std::u16string(EfiTimeVariableName));
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished();
  // From here the variable can be read again, so the default zone below shows that the driver
  // keeps what it settled on at load.
  P.firmware.Faults().Clear();
  const EFI_TIME Time = Now();
  EXPECT_EQ(Time.TimeZone, EFI_UNSPECIFIED_TIMEZONE);
  EXPECT_EQ(Time.Daylight, 0);
  // Nothing clears the log in this test, so the count covers the whole start-up as well as the
  // read.
  EXPECT_EQ(P.firmware.Log().Count("SetVariable"), 0u);
  EXPECT_EQ(StoredEfiTime(), kStoredZone);
}
FAULT_ROWS(EfiTimeReadAtLoad, GetVariableStatuses);

class EfiTimeWriteAtRepair : public EntryFault {};
// The minutes register gets 0x60, which is 60 in BCD and 96 in binary, past 59 either way, so
// start-up has to repair the clock. The repair sets the time, and its write of "EfiTime" is the
// call that fails.
TEST_P(EfiTimeWriteAtRepair, RepairsTheClockAnyway) {
  SCOPED_TRACE("Decided: the repair's SetTime status is ignored and start-up goes on; "
               "Chosen: the time zone cache keeps what \"EfiTime\" holds");
  // A minute the clock cannot hold: the date stays, the time of day is the board's.
  P.machine.cmos.Poke(RTC_MINUTES, 0x60);
  Fail(FirmwareService::SetVariable, std::u16string(EfiTimeVariableName));
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished();
  P.firmware.Faults().Clear();
  // The marker shows that the repair ran to the point of recording itself, despite the failed
  // write.
  EXPECT_EQ(P.machine.cmos.Peek(CMOS_REPAIR_MARKER), CMOS_REPAIR_MARK);
  const EFI_TIME Time = Now();
  EXPECT_EQ(Time.Year, 2023);
  EXPECT_EQ(Time.Hour, BOARD_RTC_REPAIR_HOUR);
  EXPECT_EQ(Time.Minute, BOARD_RTC_REPAIR_MINUTE);
  // The cached zone still agrees with the stored variable; a default here would mean that the
  // failed write had cost the driver its zone.
  EXPECT_EQ(Time.TimeZone, -60);
  EXPECT_EQ(StoredEfiTime(), kStoredZone);
}
FAULT_ROWS(EfiTimeWriteAtRepair, SetVariableStatuses);

class StatusCodeLookup : public EntryFault {};
TEST_P(StatusCodeLookup, ReportsNothing) {
  SCOPED_TRACE("Decided: without the status-code protocol no progress code is reported and the "
               "entry goes on unchanged");
  // The protocol is really installed, so an empty report list can only come from the failed
  // lookup, not from a missing protocol.
  sim::StatusCodeProtocol& Codes = P.firmware.InstallStatusCodeProtocol();
  Fail(FirmwareService::LocateProtocol, EFI_GUID(EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID));
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished();
  EXPECT_TRUE(Codes.Reports().empty());
}
FAULT_ROWS(StatusCodeLookup, LocateProtocolStatuses);

class ProgressReport : public EntryFault {};
TEST_P(ProgressReport, IsNotExamined) {
  SCOPED_TRACE("Decided: the progress report's status is not examined");
  sim::StatusCodeProtocol& Codes = P.firmware.InstallStatusCodeProtocol();
  // The status comes from the protocol's own function, not from a firmware service, so it is set
  // on the simulated protocol instead of through Fail.
  Codes.SetResult(GetParam());
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished();
  // Exactly one report shows that the call was made, and that its failure did not lead to a retry.
  EXPECT_EQ(Codes.Reports().size(), 1u);
}
FAULT_ROWS(ProgressReport, ReportStatusCodeStatuses);

class MetronomeInstall : public EntryFault {};
TEST_P(MetronomeInstall, LeavesTheRestInstalled) {
  SCOPED_TRACE("Decided: the Metronome installation's status is ignored");
  Fail(FirmwareService::InstallProtocolInterface, EFI_GUID(EFI_METRONOME_ARCH_PROTOCOL_GUID));
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished(/*Metronome=*/false);
  // The flag ends TRUE when the reset-system or ExitBootServices event cannot be created, so FALSE
  // shows that the entry went on and created both.
  EXPECT_EQ(AfterExitBootServices, FALSE);
}
FAULT_ROWS(MetronomeInstall, InstallProtocolStatuses);

// E2, created by the entry: the runtime table keeps its physical address, and the variable
// calls of the services after the switch go through it.
class RuntimeTableConversionEvent : public EntryFault {};
TEST_P(RuntimeTableConversionEvent, LeavesTheTablePhysical) {
  SCOPED_TRACE("Decided: the event creation's status is not examined; the table pointer keeps "
               "its physical value and later variable calls use it");
  // Runs before the fault is armed, so the chipset window gets its conversion event and only the
  // entry's own event is missing.
  RunStartupSequence(P.firmware.ImageHandle(), P.firmware.SystemTable());
  Fail(FirmwareService::CreateEventEx, EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE);
  ASSERT_EQ(InstallDriverServices(P.firmware.ImageHandle()), EFI_SUCCESS);
  P.firmware.Faults().Clear();
  ExpectPublished();
  SwitchToVirtual();
  EXPECT_EQ(RuntimeServices, P.firmware.PhysicalRuntimeServices());
  // The window did move, which proves that the address switch took place and that the table
  // pointer stayed behind for want of its event.
  EXPECT_EQ(ChipsetMmioBase, sim::FirmwareOptions{}.ChipsetWindowVirtualBase);
  // GetTime needs no variable call once the zone is cached; SetTime with a new zone does.
  EFI_TIME Time = Now();
  // 120 differs from the cached -60, so SetTime has to store the new zone. That variable call goes
  // through the physical table pointer after the switch, which the simulator answers by throwing.
  Time.TimeZone = 120;
  EXPECT_THROW(P.Runtime()->SetTime(&Time), sim::FirmwareMisuse);
}
FAULT_ROWS(RuntimeTableConversionEvent, CreateEventStatuses);

class ResetNotificationInstall : public EntryFault {};
TEST_P(ResetNotificationInstall, LeavesTheRestInstalled) {
  SCOPED_TRACE("Chosen: the Reset Notification protocol's installation status is ignored, as "
               "the other protocols' are; ResetSystem works without it");
  Fail(FirmwareService::InstallProtocolInterface, EFI_GUID(EFI_RESET_NOTIFICATION_PROTOCOL_GUID));
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished(/*Metronome=*/true, /*Reset=*/true, /*ResetNotification=*/false);
  EXPECT_EQ(AfterExitBootServices, FALSE);
  // A simulated reset does not return: it throws PlatformStopped, whose Kind tells which reset was
  // reached. Returning normally is therefore a failure.
  try {
    P.Runtime()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
    FAIL() << "the cold reset returned";
  } catch (const sim::PlatformStopped& Stop) {
    // The board setting decides whether a cold reset request ends as a full reset, so the expected
    // kind follows it.
    EXPECT_EQ(Stop.Kind, BOARD_FULL_RESET_ENABLED == TRUE ? sim::StopKind::FullReset
                                                          : sim::StopKind::ColdReset);
  }
}
FAULT_ROWS(ResetNotificationInstall, InstallProtocolStatuses);

class ResetInstall : public EntryFault {};
TEST_P(ResetInstall, LeavesTheRestInstalled) {
  SCOPED_TRACE("Decided: the Reset protocol installation's status is ignored");
  Fail(FirmwareService::InstallProtocolInterface, EFI_GUID(EFI_RESET_ARCH_PROTOCOL_GUID));
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished(/*Metronome=*/true, /*Reset=*/false);
}
FAULT_ROWS(ResetInstall, InstallProtocolStatuses);

class ResetSystemEventCreation : public EntryFault {};
TEST_P(ResetSystemEventCreation, TurnsTheBootTimeWorkOff) {
  SCOPED_TRACE("Decided: without the reset-system event, AfterExitBootServices is TRUE from the "
               "end of the entry on");
  // The group as subject leaves the creation of the address-change events working, although they
  // use the same service.
  Fail(FirmwareService::CreateEventEx, EFI_EVENT_GROUP_RESET_SYSTEM);
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished();
  EXPECT_EQ(AfterExitBootServices, TRUE);
  EXPECT_EQ(ResetSystemEvent, nullptr);
}
FAULT_ROWS(ResetSystemEventCreation, CreateEventStatuses);

class ExitBootServicesEventCreation : public EntryFault {};
TEST_P(ExitBootServicesEventCreation, TurnsTheBootTimeWorkOff) {
  SCOPED_TRACE("Decided: without the ExitBootServices event, AfterExitBootServices is TRUE from "
               "the end of the entry on");
  // CreateEvent takes no group argument, but the fault still names the event by its group.
  Fail(FirmwareService::CreateEvent, EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ExpectPublished();
  EXPECT_EQ(AfterExitBootServices, TRUE);
  // The two events are independent: the reset-system event exists, yet the flag is TRUE because
  // one missing event is enough.
  EXPECT_NE(ResetSystemEvent, nullptr);
}
FAULT_ROWS(ExitBootServicesEventCreation, CreateEventStatuses);

// The entry fails: what it put in place is taken back, since the firmware unloads the image.
class FailedEntry : public EntryFault {
protected:
  // Uses a fixed status because the row's parameter goes to a second fault, in the withdrawal.
  // EFI_OUT_OF_RESOURCES is in none of the lists those suites use, so a withdrawal status returned
  // by the entry in its place would show.
  void FailRealTimeClock() {
    P.firmware.Faults().Fail(FirmwareService::InstallMultipleProtocolInterfaces,
                             EFI_OUT_OF_RESOURCES,
                             EFI_GUID(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID));
  }
  void ExpectSlotsRestored() {
    EXPECT_EQ(P.Runtime()->GetTime, Before.GetTime);
    EXPECT_EQ(P.Runtime()->SetTime, Before.SetTime);
    EXPECT_EQ(P.Runtime()->ResetSystem, Before.ResetSystem);
    EXPECT_EQ(P.Runtime()->GetWakeupTime, Before.GetWakeupTime);
    EXPECT_EQ(P.Runtime()->SetWakeupTime, Before.SetWakeupTime);
  }
  // Covers all events the simulator knows, so one left open by either half of the entry is enough
  // to fail. With no events at all the result is true.
  bool AllEventsClosed() {
    for (const sim::Event* E : P.firmware.Events().All()) {
      if (!E->Closed) {
        return false;
      }
    }
    return true;
  }

  // A copy of the table, not a pointer, taken while the fixture is built and so before the test
  // starts the driver. A pointer would follow the driver's changes and make the comparison
  // meaningless.
  const EFI_RUNTIME_SERVICES Before = *P.Runtime();
};

class RealTimeClockInstall : public FailedEntry {};
TEST_P(RealTimeClockInstall, IsTheEntrysStatusAndTakesEverythingBack) {
  SCOPED_TRACE("Decided: the entry returns the Real Time Clock installation's status; "
               "Chosen: the slots, protocols and events of the failed entry are taken back");
  Fail(FirmwareService::InstallMultipleProtocolInterfaces,
       EFI_GUID(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID));
  EXPECT_EQ(P.StartDriver(), GetParam());
  ExpectSlotsRestored();
  // Putting the slots back changes the table's contents, so the checksum must have been computed
  // again to match.
  EXPECT_TRUE(sim::TableCrc32Valid(P.Runtime()->Hdr));
  EXPECT_FALSE(Installed(EFI_METRONOME_ARCH_PROTOCOL_GUID));
  EXPECT_FALSE(Installed(EFI_RESET_NOTIFICATION_PROTOCOL_GUID));
  EXPECT_FALSE(Installed(EFI_RESET_ARCH_PROTOCOL_GUID));
  EXPECT_FALSE(Installed(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID));
  EXPECT_TRUE(AllEventsClosed());
  EXPECT_EQ(ResetSystemEvent, nullptr);
}
FAULT_ROWS(RealTimeClockInstall, InstallMultipleStatuses);

class WithdrawalUninstall : public FailedEntry {};
TEST_P(WithdrawalUninstall, TakesBackTheRest) {
  SCOPED_TRACE("Chosen: the withdrawal ignores the statuses of its calls; a protocol that "
               "cannot be uninstalled stays, everything else is taken back");
  FailRealTimeClock();
  // With no subject, the fault hits the removal of all three protocols expected to stay below. The
  // events must still be closed, so the withdrawal cannot stop at its first failure.
  Fail(FirmwareService::UninstallProtocolInterface);
  EXPECT_EQ(P.StartDriver(), EFI_OUT_OF_RESOURCES);
  ExpectSlotsRestored();
  EXPECT_TRUE(Installed(EFI_METRONOME_ARCH_PROTOCOL_GUID));
  EXPECT_TRUE(Installed(EFI_RESET_NOTIFICATION_PROTOCOL_GUID));
  EXPECT_TRUE(Installed(EFI_RESET_ARCH_PROTOCOL_GUID));
  EXPECT_TRUE(AllEventsClosed());
}
FAULT_ROWS(WithdrawalUninstall, UninstallProtocolStatuses);

class WithdrawalCloseEvent : public FailedEntry {};
TEST_P(WithdrawalCloseEvent, ForgetsTheEvents) {
  SCOPED_TRACE("Chosen: the withdrawal ignores the statuses of its calls; the driver forgets "
               "its events whether or not they closed");
  FailRealTimeClock();
  // Closing fails here, so AllEventsClosed is not asked. What counts is that the driver's own
  // event pointer is null and the protocols are gone.
  Fail(FirmwareService::CloseEvent);
  EXPECT_EQ(P.StartDriver(), EFI_OUT_OF_RESOURCES);
  ExpectSlotsRestored();
  EXPECT_FALSE(Installed(EFI_METRONOME_ARCH_PROTOCOL_GUID));
  EXPECT_EQ(ResetSystemEvent, nullptr);
}
FAULT_ROWS(WithdrawalCloseEvent, EventStatuses);

class WithdrawalChecksum : public FailedEntry {};
TEST_P(WithdrawalChecksum, LeavesTheChecksumCleared) {
  SCOPED_TRACE("Chosen: the withdrawal ignores the statuses of its calls; a checksum the "
               "firmware does not compute stays 0, for the core to recompute");
  FailRealTimeClock();
  Fail(FirmwareService::CalculateCrc32);
  EXPECT_EQ(P.StartDriver(), EFI_OUT_OF_RESOURCES);
  ExpectSlotsRestored();
  // The checksum field must be zero while a table's CRC is computed, so a failed calculation
  // leaves that zero rather than a stale value from before.
  EXPECT_EQ(P.Runtime()->Hdr.CRC32, 0u);
  EXPECT_FALSE(Installed(EFI_RESET_ARCH_PROTOCOL_GUID));
}
FAULT_ROWS(WithdrawalChecksum, CalculateCrc32Statuses);

} // namespace
} // namespace fault_matrix
