// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "platform/uefi/smm_base2_protocol.h"
#include "sim/firmware/firmware.h"

namespace {

using sim::FirmwareService;

// Signal events are refused without a notification function, so the helpers pass this empty one.
void EFIAPI Ignore(EFI_EVENT, void*) {}

EFI_GUID RtcGuid = EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID;
EFI_GUID ResetGuid = EFI_RESET_ARCH_PROTOCOL_GUID;
EFI_GUID Vendor = {0x9D0DA369, 0x540B, 0x46F8, {0x85, 0xA0, 0x2B, 0x5F, 0x2C, 0x30, 0x1E, 0x15}};

// A fault hits the call it is armed for, and only that one: the same call about another
// subject still works.
struct FaultCase {
  const char* Name;
  FirmwareService Service;
  sim::FaultSubject Subject;
  EFI_STATUS Status;
  // Makes the call under test. With Targeted true it concerns Subject and must fail; with false it
  // concerns something else and must succeed.
  std::function<EFI_STATUS(sim::Firmware&, bool Targeted)> Call;
};

class Faults : public testing::TestWithParam<FaultCase> {
protected:
  sim::Firmware Fw;
};

TEST_P(Faults, HitOnlyTheArmedCall) {
  Fw.Faults().Fail(GetParam().Service, GetParam().Status, GetParam().Subject);
  EXPECT_EQ(GetParam().Call(Fw, true), GetParam().Status);
  // The fault is still armed here, so success comes from the different subject and not from the
  // fault having been used up.
  EXPECT_EQ(GetParam().Call(Fw, false), EFI_SUCCESS);
}

EFI_STATUS CreateInGroup(sim::Firmware& Fw, bool ResetGroup) {
  EFI_EVENT Event = nullptr;
  return Fw.SystemTable()->BootServices->CreateEventEx(
      EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Ignore, nullptr,
      ResetGroup ? &EFI_EVENT_GROUP_RESET_SYSTEM : &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, &Event);
}

// CreateEvent takes no group, yet the fault is armed with the exit group's GUID: the firmware
// matches this event type to that group.
EFI_STATUS CreateOfType(sim::Firmware& Fw, bool ExitBootServices) {
  EFI_EVENT Event = nullptr;
  return Fw.SystemTable()->BootServices->CreateEvent(
      ExitBootServices ? EVT_SIGNAL_EXIT_BOOT_SERVICES : EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Ignore,
      nullptr, &Event);
}

EFI_STATUS Install(sim::Firmware& Fw, bool Rtc) {
  EFI_HANDLE Handle = nullptr;
  return Fw.SystemTable()->BootServices->InstallProtocolInterface(
      &Handle, Rtc ? &RtcGuid : &ResetGuid, EFI_NATIVE_INTERFACE, nullptr);
}

EFI_STATUS InstallMultiple(sim::Firmware& Fw, bool Rtc) {
  EFI_HANDLE Handle = nullptr;
  return Fw.SystemTable()->BootServices->InstallMultipleProtocolInterfaces(
      &Handle, Rtc ? &RtcGuid : &ResetGuid, nullptr, nullptr);
}

EFI_STATUS Locate(sim::Firmware& Fw, bool Targeted) {
  EFI_HANDLE Handle = nullptr;
  // Installs directly in the protocol database, without the boot service. The protocol therefore
  // exists in both runs, and EFI_NOT_FOUND can only come from the fault.
  Fw.Protocols().Install(&Handle, Targeted ? &RtcGuid : &ResetGuid, EFI_NATIVE_INTERFACE, &Fw);
  // Starts as a non-null pointer, so the check below notices if a failed lookup does not clear it.
  void* Interface = &Handle;
  EFI_STATUS Status = Fw.SystemTable()->BootServices->LocateProtocol(
      Targeted ? &RtcGuid : &ResetGuid, nullptr, &Interface);
  EXPECT_EQ(Interface, EFI_ERROR(Status) ? nullptr : &Fw);
  return Status;
}

// The event passed in carries no subject of its own; the fault is matched through the group the
// event was created in. Creation is a different service, so it still works while SignalEvent or
// CloseEvent is armed.
EFI_STATUS SignalOrClose(sim::Firmware& Fw, bool Targeted, bool Close) {
  EFI_EVENT Event = nullptr;
  CreateInGroup(Fw, Targeted);
  Fw.SystemTable()->BootServices->CreateEventEx(
      EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Ignore, nullptr,
      Targeted ? &EFI_EVENT_GROUP_RESET_SYSTEM : &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, &Event);
  EFI_BOOT_SERVICES* Bs = Fw.SystemTable()->BootServices;
  return Close ? Bs->CloseEvent(Event) : Bs->SignalEvent(Event);
}

EFI_STATUS GetVariable(sim::Firmware& Fw, bool Targeted) {
  const char16_t* Name = Targeted ? u"EfiTime" : u"RTCALARM";
  // The variable is stored first, so an error from the read below comes from the fault and not
  // from a missing variable.
  Fw.Variables().Put({Name, Vendor, 7, {1, 2, 3}});
  UINT8 Data[3] = {};
  UINTN Size = sizeof Data;
  return Fw.SystemTable()->RuntimeServices->GetVariable(Name, &Vendor, nullptr, &Size, Data);
}

EFI_STATUS SetVariable(sim::Firmware& Fw, bool Targeted) {
  const char16_t* Name = Targeted ? u"EfiTime" : u"RTCALARM";
  UINT8 Data[3] = {};
  EFI_STATUS Status =
      Fw.SystemTable()->RuntimeServices->SetVariable(Name, &Vendor, 7, sizeof Data, Data);
  // An injected write error must not store the variable, and a success must.
  EXPECT_EQ(Fw.Variables().Find(Name, Vendor) != nullptr, !EFI_ERROR(Status));
  return Status;
}

// Has no subject to vary, so the flag is ignored. The protocol is configured to answer TRUE while
// InSmram starts FALSE, which shows that a failed call leaves the output alone.
EFI_STATUS InSmm(sim::Firmware& Fw, bool) {
  sim::SmmBase2Protocol& Smm = Fw.InstallSmmBase2Protocol(TRUE);
  BOOLEAN InSmram = FALSE;
  EFI_STATUS Status = Smm.Interface()->InSmm(Smm.Interface(), &InSmram);
  EXPECT_EQ(InSmram, EFI_ERROR(Status) ? FALSE : TRUE);
  return Status;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Faults,
    testing::Values(
        FaultCase{"CreateEventExForTheResetGroup", FirmwareService::CreateEventEx,
                  EFI_EVENT_GROUP_RESET_SYSTEM, EFI_OUT_OF_RESOURCES, CreateInGroup},
        FaultCase{"CreateEventForExitBootServices", FirmwareService::CreateEvent,
                  EFI_EVENT_GROUP_EXIT_BOOT_SERVICES, EFI_OUT_OF_RESOURCES, CreateOfType},
        FaultCase{"InstallRtcProtocol", FirmwareService::InstallProtocolInterface, RtcGuid,
                  EFI_DEVICE_ERROR, Install},
        FaultCase{"InstallMultipleRtcProtocol", FirmwareService::InstallMultipleProtocolInterfaces,
                  RtcGuid, EFI_OUT_OF_RESOURCES, InstallMultiple},
        FaultCase{"LocateProtocol", FirmwareService::LocateProtocol, RtcGuid, EFI_NOT_FOUND,
                  Locate},
        FaultCase{"SignalEvent", FirmwareService::SignalEvent, EFI_EVENT_GROUP_RESET_SYSTEM,
                  EFI_INVALID_PARAMETER,
                  [](sim::Firmware& Fw, bool T) { return SignalOrClose(Fw, T, false); }},
        FaultCase{"CloseEvent", FirmwareService::CloseEvent, EFI_EVENT_GROUP_RESET_SYSTEM,
                  EFI_INVALID_PARAMETER,
                  [](sim::Firmware& Fw, bool T) { return SignalOrClose(Fw, T, true); }},
        FaultCase{"GetVariable", FirmwareService::GetVariable, std::u16string(u"EfiTime"),
                  EFI_DEVICE_ERROR, GetVariable},
        FaultCase{"SetVariable", FirmwareService::SetVariable, std::u16string(u"EfiTime"),
                  EFI_WRITE_PROTECTED, SetVariable}),
    [](const auto& Info) { return Info.param.Name; });

TEST(FaultsWithoutSubject, HitEveryCallOfTheService) {
  sim::Firmware Fw;
  Fw.Faults().Fail(FirmwareService::InSmm, EFI_DEVICE_ERROR);
  EXPECT_EQ(InSmm(Fw, true), EFI_DEVICE_ERROR);
  // Without a window the fault would go on failing calls, so it has to be disarmed before the
  // success case.
  Fw.Faults().Clear();
  EXPECT_EQ(InSmm(Fw, true), EFI_SUCCESS);
}

// A window counts the calls that match the fault, from 1 on arming; calls about another
// subject do not move it. The hits count only the calls answered.
struct WindowCase {
  const char* Name;
  // The first matching call to hit, then how many to hit; std::nullopt means no end. {2, 2} hits
  // calls 2 and 3.
  sim::FaultWindow When;
  std::vector<bool> Hits; // of the matching calls 1, 2, 3, ...
};

class FaultWindows : public testing::TestWithParam<WindowCase> {};

TEST_P(FaultWindows, HitTheCallsInTheWindow) {
  sim::Firmware Fw;
  Fw.Faults().Fail(FirmwareService::CreateEventEx, EFI_OUT_OF_RESOURCES,
                   EFI_EVENT_GROUP_RESET_SYSTEM, GetParam().When);
  for (size_t Call = 0; Call < GetParam().Hits.size(); ++Call) {
    // A call about another subject goes before every matching one. If it moved the count, the
    // window {2, 1} would already hit the first matching call, which would be the second call
    // overall.
    EXPECT_EQ(CreateInGroup(Fw, false), EFI_SUCCESS) << "another subject, before call " << Call + 1;
    EXPECT_EQ(CreateInGroup(Fw, true), GetParam().Hits[Call] ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS)
        << "matching call " << Call + 1;
  }
  // For {2, 2} this is 2, although the loop made eight calls: neither the other subject nor
  // matching calls outside the window count.
  EXPECT_EQ(Fw.Faults().Hits(), static_cast<uint64_t>(std::count(GetParam().Hits.begin(),
                                                                 GetParam().Hits.end(), true)));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FaultWindows,
    testing::Values(WindowCase{"Once", {1, 1}, {true, false, false}},
                    WindowCase{"TheSecondOnly", {2, 1}, {false, true, false, false}},
                    WindowCase{"TwoFromTheSecond", {2, 2}, {false, true, true, false}},
                    WindowCase{
                        "FromTheThirdOn", {3, std::nullopt}, {false, false, true, true, true}}),
    [](const auto& Info) { return Info.param.Name; });

TEST(FaultsWithoutSubject, AFailedConversionLeavesThePointer) {
  sim::Firmware Fw;
  // For ConvertPointer the subject is the address held in the pointer being converted.
  Fw.Faults().Fail(FirmwareService::ConvertPointer, EFI_NOT_FOUND, UINT64{BOARD_CHIPSET_MMIO_BASE});
  // Static, so that the notification below can use it without a capture; a lambda with captures
  // would not convert to the function pointer CreateEvent takes.
  static void* Pointer = reinterpret_cast<void*>(BOARD_CHIPSET_MMIO_BASE);
  static EFI_STATUS Status = EFI_SUCCESS;
  EFI_EVENT Event = nullptr;
  Fw.SystemTable()->BootServices->CreateEvent(
      EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY,
      [](EFI_EVENT, void*) EFIAPI {
        Status =
            sim::Firmware::Current().SystemTable()->RuntimeServices->ConvertPointer(0, &Pointer);
      },
      nullptr, &Event);
  Fw.ExitBootServices();
  // The notification runs during this call. The map change itself still succeeds, since the fault
  // concerns just the conversion.
  ASSERT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(Status, EFI_NOT_FOUND);
  EXPECT_EQ(Pointer, reinterpret_cast<void*>(BOARD_CHIPSET_MMIO_BASE));
}

} // namespace
