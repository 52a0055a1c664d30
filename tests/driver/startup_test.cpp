// SPDX-License-Identifier: BSD-2-Clause-Patent
// The entry point's start-up order, what it hands the firmware, and which results it acts on.
#include <gtest/gtest.h>

#include "board/board_settings.h"
#include <algorithm>
#include <set>

#include "metronome/tick_wait.h"
#include "platform/firmware_services.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "platform/uefi/reset_notification_protocol.h"
#include "reset/reset_notify_registry.h"
#include "reset/reset_sequences.h"
#include "reset/reset_system.h"
#include "reset/reset_system_group.h"
#include "rtc/rtc_time_services.h"
#include "rtc/rtc_wakeup_services.h"
#include "sim/firmware/crc32.h"
#include "sim/firmware/guid.h"
#include "sim/machine/trace_match.h"
#include "tests/support/case_printer.h"
#include "tests/support/platform_test.h"

namespace {

using sim::FirmwareService;

struct Startup : test_support::PlatformTest {
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID& Guid) {
    return P.firmware.Protocols().HandlesWith(Guid);
  }
};

TEST_F(Startup, PublishesTheFiveServicesAndFourProtocolsOnTheirHandles) {
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);

  EFI_RUNTIME_SERVICES* Rt = P.Runtime();
  EXPECT_EQ(Rt->ResetSystem, &ResetSystem);
  EXPECT_EQ(Rt->GetTime, &GetTime);
  EXPECT_EQ(Rt->SetTime, &SetTime);
  EXPECT_EQ(Rt->GetWakeupTime, &GetWakeupTime);
  EXPECT_EQ(Rt->SetWakeupTime, &SetWakeupTime);

  // The Metronome instance itself, on the image's own handle.
  auto Metronome = HandlesWith(EFI_METRONOME_ARCH_PROTOCOL_GUID);
  ASSERT_EQ(Metronome.size(), 1u);
  EXPECT_EQ(Metronome[0], P.firmware.ImageHandle());
  EXPECT_EQ(P.firmware.Protocols().InterfaceOn(Metronome[0], EFI_METRONOME_ARCH_PROTOCOL_GUID),
            &MetronomeProtocol);

  // Reset Notification, Reset and Real Time Clock each on a new handle of its own; only the
  // first has an interface.
  auto Notify = HandlesWith(EFI_RESET_NOTIFICATION_PROTOCOL_GUID);
  auto Reset = HandlesWith(EFI_RESET_ARCH_PROTOCOL_GUID);
  auto Rtc = HandlesWith(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID);
  ASSERT_EQ(Notify.size(), 1u);
  ASSERT_EQ(Reset.size(), 1u);
  ASSERT_EQ(Rtc.size(), 1u);
  EXPECT_EQ(std::set<EFI_HANDLE>({Notify[0], Reset[0], Rtc[0], P.firmware.ImageHandle()}).size(),
            4u);
  EXPECT_EQ(P.firmware.Protocols().InterfaceOn(Notify[0], EFI_RESET_NOTIFICATION_PROTOCOL_GUID),
            &ResetNotificationProtocol);
  EXPECT_EQ(P.firmware.Protocols().InterfaceOn(Reset[0], EFI_RESET_ARCH_PROTOCOL_GUID), nullptr);
  EXPECT_EQ(P.firmware.Protocols().InterfaceOn(Rtc[0], EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID),
            nullptr);

  EXPECT_EQ(AfterExitBootServices, FALSE);
  EXPECT_NE(ResetSystemEvent, nullptr);
  EXPECT_EQ(FullResetEnabled, BOARD_FULL_RESET_ENABLED);
}

// Start-up gives FullResetEnabled the board's setting whatever the image held at load.
TEST_F(Startup, SetsFullResetToTheBoardsSetting) {
  FullResetEnabled = BOARD_FULL_RESET_ENABLED == TRUE ? FALSE : TRUE;
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(FullResetEnabled, BOARD_FULL_RESET_ENABLED);
}

TEST_F(Startup, CallsTheFirmwareInTheStartupOrder) {
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);

  // Clock check variable calls (the time zone cache) lie between the first event and the
  // progress report; the rest is the fixed order of the installation.
  std::vector<std::string> Calls;
  for (const std::string& Service : P.firmware.Log().Services()) {
    if (Service != "GetVariable" && Service != "SetVariable") {
      Calls.push_back(Service);
    }
  }
  EXPECT_EQ(Calls, (std::vector<std::string>{
                       "CreateEventEx",                     // E1: ChipsetMmioBase conversion
                       "LocateProtocol",                    // status code, first step
                       "LocateProtocol",                    // status code, progress report
                       "InstallProtocolInterface",          // Metronome
                       "CreateEventEx",                     // E2: RuntimeServices conversion
                       "InstallProtocolInterface",          // Reset Notification
                       "InstallProtocolInterface",          // Reset
                       "CreateEventEx",                     // E3: reset-system group
                       "CreateEvent",                       // E4: ExitBootServices
                       "InstallMultipleProtocolInterfaces", // Real Time Clock
                   }));

  // E1 and E2 in the virtual-address-change group, E1 first; E3 in the reset-system group.
  auto Vac = P.firmware.Events().Members(EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE);
  ASSERT_EQ(Vac.size(), 2u);
  EXPECT_LT(Vac[0]->Serial, Vac[1]->Serial);
  for (const sim::Event* E : Vac) {
    EXPECT_EQ(E->Type, EVT_NOTIFY_SIGNAL);
    EXPECT_EQ(E->NotifyTpl, TPL_NOTIFY);
    EXPECT_EQ(E->NotifyContext, nullptr);
  }
  auto Reset = P.firmware.Events().Members(EFI_EVENT_GROUP_RESET_SYSTEM);
  ASSERT_EQ(Reset.size(), 1u);
  EXPECT_EQ(Reset[0]->NotifyTpl, TPL_CALLBACK);
  EXPECT_EQ(P.firmware.Events().Find(ResetSystemEvent), Reset[0]);
}

TEST_F(Startup, RuntimeTableChecksumIsValidAfterTheEntry) {
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EXPECT_TRUE(sim::TableCrc32Valid(P.Runtime()->Hdr));
}

// The five slots hold the driver's services from the first installation on, so that whatever
// acts on a protocol's arrival finds them, and above all on the Reset protocol's, which tells
// the firmware that the slots are ready: the checksum the firmware computed then still checks
// the table the entry leaves, as nothing in the table changes after it.
TEST_F(Startup, FillsTheFiveSlotsBeforeTheFirstInstallation) {
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);

  const std::vector<sim::RuntimeTableAtInstallation>& Installations =
      P.firmware.RuntimeTableAtInstallations();
  ASSERT_EQ(Installations.size(), 4u);
  for (const sim::RuntimeTableAtInstallation& At : Installations) {
    SCOPED_TRACE("at the installation of " + sim::GuidText(At.Protocol));
    EXPECT_EQ(At.Table.ResetSystem, &ResetSystem);
    EXPECT_EQ(At.Table.GetTime, &GetTime);
    EXPECT_EQ(At.Table.SetTime, &SetTime);
    EXPECT_EQ(At.Table.GetWakeupTime, &GetWakeupTime);
    EXPECT_EQ(At.Table.SetWakeupTime, &SetWakeupTime);
  }

  const auto Announcement =
      std::find_if(Installations.begin(), Installations.end(), [](const auto& At) {
        return sim::SameGuid(At.Protocol, EFI_RESET_ARCH_PROTOCOL_GUID);
      });
  ASSERT_NE(Announcement, Installations.end());
  EFI_RUNTIME_SERVICES Left = *P.Runtime();
  Left.Hdr.CRC32 = Announcement->Table.Hdr.CRC32;
  EXPECT_TRUE(sim::TableCrc32Valid(Left.Hdr));
}

struct FailedCall {
  const char* Name;
  FirmwareService Service;
  EFI_GUID Subject;
  EFI_STATUS EntryStatus;
  BOOLEAN AfterExitBootServices;
};

void PrintTo(const FailedCall& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Service", sim::FirmwareServiceName(Case.Service))
      .Field("Subject", sim::GuidText(Case.Subject))
      .Field("EntryStatus", test_support::Status{Case.EntryStatus})
      .Field("AfterExitBootServices", Case.AfterExitBootServices);
}

struct StartupFailure : ::testing::TestWithParam<FailedCall> {};

// Only the Real Time Clock installation decides the entry's status; a missing reset-system or
// ExitBootServices event turns the boot-time work of ResetSystem off at once.
TEST_P(StartupFailure, DecidesTheEntryStatusAndTheFlagAsDocumented) {
  const FailedCall& Case = GetParam();
  sim::Platform P;
  P.firmware.Faults().Fail(Case.Service, EFI_OUT_OF_RESOURCES, Case.Subject);

  EXPECT_EQ(P.StartDriver(), Case.EntryStatus);
  EXPECT_EQ(AfterExitBootServices, Case.AfterExitBootServices);
  // A failure on the way does not stop the later steps: the last one still ran.
  EXPECT_EQ(P.firmware.Log().Count("InstallMultipleProtocolInterfaces"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(
        FailedCall{"RealTimeClockInstall", FirmwareService::InstallMultipleProtocolInterfaces,
                   EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID, EFI_OUT_OF_RESOURCES, FALSE},
        FailedCall{"MetronomeInstall", FirmwareService::InstallProtocolInterface,
                   EFI_METRONOME_ARCH_PROTOCOL_GUID, EFI_SUCCESS, FALSE},
        FailedCall{"ResetNotificationInstall", FirmwareService::InstallProtocolInterface,
                   EFI_RESET_NOTIFICATION_PROTOCOL_GUID, EFI_SUCCESS, FALSE},
        FailedCall{"ResetInstall", FirmwareService::InstallProtocolInterface,
                   EFI_RESET_ARCH_PROTOCOL_GUID, EFI_SUCCESS, FALSE},
        FailedCall{"VirtualAddressChangeEvents", FirmwareService::CreateEventEx,
                   EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, EFI_SUCCESS, FALSE},
        FailedCall{"ResetSystemEvent", FirmwareService::CreateEventEx, EFI_EVENT_GROUP_RESET_SYSTEM,
                   EFI_SUCCESS, TRUE},
        FailedCall{"ExitBootServicesEvent", FirmwareService::CreateEvent,
                   EFI_EVENT_GROUP_EXIT_BOOT_SERVICES, EFI_SUCCESS, TRUE}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The firmware unloads an image whose entry fails; nothing it keeps may point into the image
// afterwards, so the entry takes back its slots, protocols and events.
TEST(FailedEntry, TakesBackEverythingThatPointsIntoTheImage) {
  sim::Platform P;
  const EFI_RUNTIME_SERVICES Before = *P.Runtime();
  P.firmware.Faults().Fail(FirmwareService::InstallMultipleProtocolInterfaces, EFI_OUT_OF_RESOURCES,
                           EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID);
  ASSERT_EQ(P.StartDriver(), EFI_OUT_OF_RESOURCES);

  const EFI_RUNTIME_SERVICES& After = *P.Runtime();
  EXPECT_EQ(After.ResetSystem, Before.ResetSystem);
  EXPECT_EQ(After.GetTime, Before.GetTime);
  EXPECT_EQ(After.SetTime, Before.SetTime);
  EXPECT_EQ(After.GetWakeupTime, Before.GetWakeupTime);
  EXPECT_EQ(After.SetWakeupTime, Before.SetWakeupTime);
  EXPECT_TRUE(sim::TableCrc32Valid(After.Hdr));

  for (const EFI_GUID& Protocol :
       {EFI_METRONOME_ARCH_PROTOCOL_GUID, EFI_RESET_NOTIFICATION_PROTOCOL_GUID,
        EFI_RESET_ARCH_PROTOCOL_GUID, EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID}) {
    EXPECT_TRUE(P.firmware.Protocols().HandlesWith(Protocol).empty()) << sim::GuidText(Protocol);
  }
  for (const sim::Event* E : P.firmware.Events().All()) {
    EXPECT_TRUE(E->Closed) << "event " << E->Serial << " left open";
  }
  EXPECT_EQ(ResetSystemEvent, nullptr);

  // No notification of the driver runs at the operating system's transitions.
  P.firmware.ExitBootServices();
  ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(P.firmware.Log().Count("ConvertPointer"), 0u);
  EXPECT_EQ(AfterExitBootServices, FALSE);
}

TEST(FailedEntry, TakesBackOnlyWhatItPutInPlace) {
  sim::Platform P;
  P.firmware.Faults().Fail(FirmwareService::InstallMultipleProtocolInterfaces, EFI_OUT_OF_RESOURCES,
                           EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID);
  P.firmware.Faults().Fail(FirmwareService::InstallProtocolInterface, EFI_OUT_OF_RESOURCES,
                           EFI_RESET_ARCH_PROTOCOL_GUID);
  P.firmware.Faults().Fail(FirmwareService::InstallProtocolInterface, EFI_OUT_OF_RESOURCES,
                           EFI_RESET_NOTIFICATION_PROTOCOL_GUID);
  P.firmware.Faults().Fail(FirmwareService::CreateEventEx, EFI_OUT_OF_RESOURCES,
                           EFI_EVENT_GROUP_RESET_SYSTEM);
  ASSERT_EQ(P.StartDriver(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(P.firmware.Log().Count("UninstallProtocolInterface"), 1u); // the Metronome's
  EXPECT_EQ(P.firmware.Log().Count("CloseEvent"), 3u);                 // E1, E2, E4
}

// Reading status register C clears the clock's pending flags; the index keeps the NMI mask
// bit as the index port reads back, and interrupts are not masked for it. When start-up comes
// to it (E4's creation is the firmware call just before), the index port holds every index bit,
// so that an index merged with what it held, rather than written over it, shows.
TEST(StartupClockFlags, ReadsStatusCOnceKeepingTheNmiBit) {
  for (const UINT8 IndexBefore : {UINT8{0x80}, UINT8{0x00}}) {
    sim::Platform P;
    P.machine.cmos.SetIndexPort(IndexBefore);
    P.firmware.Log().SetObserver([&](const sim::CallRecord& Call) {
      if (Call.Service == "CreateEvent") {
        P.machine.cmos.SetIndexPort(IndexBefore | CMOS_INDEX_MASK);
      }
    });
    P.machine.cmos.Poke(RTC_STATUS_C, RTC_STATUS_C_IRQF | RTC_STATUS_C_AF);
    ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);

    // The clock services mask interrupts around every register access, so the one access of
    // status C made with interrupts enabled is the start-up's.
    const UINT8 Index = (IndexBefore & CMOS_INDEX_NMI_MASK) | RTC_STATUS_C;
    const auto Records = P.machine.trace.Records();
    std::vector<sim::Access> StatusC;
    for (size_t I = 1; I + 1 < Records.size(); ++I) {
      const sim::Access& A = Records[I];
      if (A.Kind == sim::AccessKind::Port && A.Address == CMOS_INDEX.Port &&
          A.Dir == sim::Direction::Write && (A.Value & CMOS_INDEX_MASK) == RTC_STATUS_C &&
          A.InterruptsEnabled) {
        StatusC.insert(StatusC.end(), Records.begin() + I - 1, Records.begin() + I + 2);
      }
    }
    EXPECT_EQ(
        sim::TraceMismatch(StatusC, {sim::R8(CMOS_INDEX.Port), sim::W8(CMOS_INDEX.Port, Index),
                                     sim::R8(CMOS_DATA.Port)}),
        "")
        << "index port read back " << int(IndexBefore);
    for (const sim::Access& A : StatusC) {
      EXPECT_TRUE(A.InterruptsEnabled);
    }
    EXPECT_EQ(P.machine.cmos.Peek(RTC_STATUS_C) & RTC_STATUS_C_AF, 0);
  }
}

} // namespace
