// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <functional>

#include <gtest/gtest.h>

#include "notification_recorder.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "sim/firmware/crc32.h"

namespace {

using firmware_test::Notification;
using firmware_test::NotificationRecorder;

class ExitBootServicesTest : public testing::Test {
protected:
  sim::Firmware Fw;
  EFI_BOOT_SERVICES* Bs = Fw.SystemTable()->BootServices;
  NotificationRecorder Recorder;
};

TEST_F(ExitBootServicesTest, SignalsItsGroupWithEachNotificationAtItsTpl) {
  EFI_EVENT ByType = nullptr;
  EFI_EVENT ByGroup = nullptr;
  // An event of this type needs no group argument to be signalled together with the members of the
  // exit group. It is created first but runs second, because the other event has the higher notify
  // TPL.
  ASSERT_EQ(Bs->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK,
                            NotificationRecorder::Notify, Recorder.Context("by type"), &ByType),
            EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, NotificationRecorder::Notify,
                              Recorder.Context("by group"), &EFI_EVENT_GROUP_EXIT_BOOT_SERVICES,
                              &ByGroup),
            EFI_SUCCESS);
  EXPECT_TRUE(Recorder.Seen.empty());

  Fw.ExitBootServices();
  EXPECT_EQ(Recorder.Seen,
            (std::vector<Notification>{{"by group", TPL_NOTIFY}, {"by type", TPL_CALLBACK}}));
  EXPECT_EQ(Fw.Phase(), sim::FirmwarePhase::AfterExitBootServices);
  EXPECT_EQ(Fw.SystemTable()->BootServices, nullptr);
  // Clearing the pointer changed the table's bytes, so a valid checksum here means it was
  // recomputed afterwards.
  EXPECT_TRUE(sim::TableCrc32Valid(Fw.SystemTable()->Hdr));
}

// Boot services are gone once ExitBootServices has returned; the driver still holds the table
// pointer, and any call through it must stop the test.
struct BootServiceCall {
  // Serves as the test's name, the text looked for in the exception and the key counted in the
  // log, so it must match the service's name exactly.
  const char* Name;
  std::function<void(EFI_BOOT_SERVICES*)> Call;
};

class AfterExitBootServices : public ExitBootServicesTest,
                              public testing::WithParamInterface<BootServiceCall> {};

// The event the calls below pass back, created before ExitBootServices.
EFI_EVENT Created = nullptr;

TEST_P(AfterExitBootServices, AnyBootServiceIsAMisuseAndIsLogged) {
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NotificationRecorder::Notify,
                            Recorder.Context("event"), &Created),
            EFI_SUCCESS);
  Fw.ExitBootServices();
  try {
    // The saved pointer is needed here, since the system table's own pointer is null by now.
    GetParam().Call(Bs);
    // Reached only when the call returns normally, which is the failure this test looks for.
    ADD_FAILURE() << GetParam().Name << " went through";
  } catch (const sim::FirmwareMisuse& Misuse) {
    EXPECT_NE(std::string(Misuse.what()).find(GetParam().Name), std::string::npos) << Misuse.what();
  }
  // The phase filter matters for the CreateEvent row: the setup above already logged a call of
  // that name, and only the late one may count.
  EXPECT_EQ(Fw.Log().Count(GetParam().Name, sim::FirmwarePhase::AfterExitBootServices), 1u);
  // The event is in no group, so leaving boot services does not run it, and the refused
  // SignalEvent must not run it either.
  EXPECT_TRUE(Recorder.Seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Services, AfterExitBootServices,
    testing::Values(
        BootServiceCall{"SignalEvent", [](EFI_BOOT_SERVICES* Bs) { Bs->SignalEvent(Created); }},
        BootServiceCall{"CloseEvent", [](EFI_BOOT_SERVICES* Bs) { Bs->CloseEvent(Created); }},
        BootServiceCall{"RaiseTPL", [](EFI_BOOT_SERVICES* Bs) { Bs->RaiseTPL(TPL_HIGH_LEVEL); }},
        BootServiceCall{"RestoreTPL",
                        [](EFI_BOOT_SERVICES* Bs) { Bs->RestoreTPL(TPL_APPLICATION); }},
        BootServiceCall{"LocateProtocol",
                        [](EFI_BOOT_SERVICES* Bs) {
                          EFI_GUID Guid = EFI_RESET_ARCH_PROTOCOL_GUID;
                          void* Interface = nullptr;
                          Bs->LocateProtocol(&Guid, nullptr, &Interface);
                        }},
        BootServiceCall{"CreateEvent",
                        [](EFI_BOOT_SERVICES* Bs) {
                          EFI_EVENT Event = nullptr;
                          Bs->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK,
                                          NotificationRecorder::Notify, nullptr, &Event);
                        }},
        BootServiceCall{"InstallProtocolInterface",
                        [](EFI_BOOT_SERVICES* Bs) {
                          EFI_GUID Guid = EFI_RESET_ARCH_PROTOCOL_GUID;
                          EFI_HANDLE Handle = nullptr;
                          Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE,
                                                       nullptr);
                        }}),
    [](const auto& Info) { return Info.param.Name; });

// Services the driver never uses fail loudly even while boot services last.
TEST_F(ExitBootServicesTest, ServicesTheDriverNeverUsesAreMisuses) {
  void* Buffer = nullptr;
  EFI_HANDLE Image = nullptr;
  EXPECT_THROW(Bs->AllocatePool(EfiRuntimeServicesData, 16, &Buffer), sim::FirmwareMisuse);
  EXPECT_THROW(Bs->Stall(10), sim::FirmwareMisuse);
  EXPECT_THROW(Bs->LoadImage(FALSE, nullptr, nullptr, nullptr, 0, &Image), sim::FirmwareMisuse);
  EXPECT_THROW(Bs->UninstallMultipleProtocolInterfaces(nullptr, nullptr), sim::FirmwareMisuse);
  // Each call threw, yet all four appear in order, so logging does not depend on the service
  // completing.
  EXPECT_EQ(Fw.Log().Services(), (std::vector<std::string>{"AllocatePool", "Stall", "LoadImage",
                                                           "UninstallMultipleProtocolInterfaces"}));
}

TEST_F(ExitBootServicesTest, UnwrittenRuntimeSlotsAreMisuses) {
  EFI_RUNTIME_SERVICES* Rt = Fw.SystemTable()->RuntimeServices;
  EFI_TIME Time{};
  // An unwritten slot can still be called and throws, so a driver that forgot to fill it gets a
  // test failure it can read.
  EXPECT_THROW(Rt->GetTime(&Time, nullptr), sim::FirmwareMisuse);
  EXPECT_THROW(Rt->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr), sim::FirmwareMisuse);
}

TEST_F(ExitBootServicesTest, EndsOnlyOnce) {
  Fw.ExitBootServices();
  EXPECT_THROW(Fw.ExitBootServices(), sim::FirmwareMisuse);
}

} // namespace
