// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <functional>

#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "notification_recorder.h"
#include "platform/registers/chipset_window.h"
#include "platform/uefi/event_groups.h"
#include "sim/firmware/crc32.h"

namespace {

using firmware_test::Notification;
using firmware_test::NotificationRecorder;

// The chipset window's page as the board places it, an address in it, and the first past it.
constexpr uint64_t kWindowTimer = BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset;
constexpr uint64_t kPastWindow = BOARD_CHIPSET_MMIO_BASE + EFI_PAGE_SIZE;
// Where the firmware's planned map puts the timer.
const uint64_t kVirtualWindowTimer =
    sim::FirmwareOptions{}.ChipsetWindowVirtualBase + WINDOW_PM_TIMER.Offset;

// Runs a test's conversions from inside a virtual-address-change notification, the only time
// ConvertPointer works.
std::function<void(EFI_RUNTIME_SERVICES*)> DuringSwitch;
// A notification is a plain function pointer and can't carry a lambda's captures, so the work goes
// through the global above. Table is the context given at the event's creation, the runtime table
// in its physical place, which still answers while notifications run.
void EFIAPI RunDuringSwitch(EFI_EVENT, void* Table) {
  DuringSwitch(static_cast<EFI_RUNTIME_SERVICES*>(Table));
}

class VirtualSwitchTest : public testing::Test {
protected:
  // The default serves the tests that need no special firmware; a derived fixture passes its own
  // options before Fw is built.
  explicit VirtualSwitchTest(sim::FirmwareOptions Options = {}) : Fw(Options) {}

  // Converts Pointer with Disposition during the switch and returns the status.
  EFI_STATUS ConvertDuringSwitch(UINTN Disposition, void** Pointer) {
    // No test expects this status, so it shows up as a failure if the notification never runs.
    EFI_STATUS Status = EFI_ABORTED;
    // Captures this call's locals by reference, so it may run only until the method returns. A
    // later switch that uses RunDuringSwitch must assign its own function first.
    DuringSwitch = [&](EFI_RUNTIME_SERVICES* Table) {
      Status = Table->ConvertPointer(Disposition, Pointer);
    };
    EFI_EVENT Event = nullptr;
    // The event has to exist before ExitBootServices, as creating one is a boot service, and the
    // map can be set only after it.
    EXPECT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, RunDuringSwitch, Rt,
                                &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, &Event),
              EFI_SUCCESS);
    Fw.ExitBootServices();
    EXPECT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);
    return Status;
  }

  // Declared ahead of Bs and Rt, which are read from its system table. Rt keeps the physical
  // table's address after the switch; tests use that to reach the old table.
  sim::Firmware Fw;
  EFI_BOOT_SERVICES* Bs = Fw.SystemTable()->BootServices;
  EFI_RUNTIME_SERVICES* Rt = Fw.SystemTable()->RuntimeServices;
  NotificationRecorder Recorder;
};

TEST_F(VirtualSwitchTest, NotificationsRunAtNotifyInCreationOrder) {
  EFI_EVENT Events[4] = {};
  // The four events alternate between the two ways to ask for this notification, the event type
  // and the event group. If the firmware ran one kind before the other, the recorded order would
  // show it.
  Bs->CreateEvent(EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, NotificationRecorder::Notify,
                  Recorder.Context("by type 1"), &Events[0]);
  Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, NotificationRecorder::Notify,
                    Recorder.Context("by group"), &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE,
                    &Events[1]);
  Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, NotificationRecorder::Notify,
                    Recorder.Context("closed"), &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE,
                    &Events[2]);
  Bs->CreateEvent(EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, NotificationRecorder::Notify,
                  Recorder.Context("by type 2"), &Events[3]);
  // Closed before the switch, so its notification must be missing from the record while the others
  // keep their order.
  Bs->CloseEvent(Events[2]);
  Fw.ExitBootServices();
  // Leaving boot services must not itself signal these events.
  EXPECT_TRUE(Recorder.Seen.empty());

  ASSERT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(Recorder.Seen,
            (std::vector<Notification>{
                {"by type 1", TPL_NOTIFY}, {"by group", TPL_NOTIFY}, {"by type 2", TPL_NOTIFY}}));
  // Each record above holds the priority at which the notification ran; afterwards the firmware
  // must be back at the level it came from.
  EXPECT_EQ(Fw.Priority().Current(), TPL_APPLICATION);
}

// The addresses are functions because the rows are made before any fixture exists, while the
// runtime tables' addresses are known only once the test's firmware has been built. Expected is
// also what Pointer must hold after a failure.
struct Conversion {
  const char* Name;
  UINTN Disposition;
  std::function<UINT64(sim::Firmware&)> Physical;
  EFI_STATUS Status;
  std::function<UINT64(sim::Firmware&)> Expected;
};

class Conversions : public VirtualSwitchTest, public testing::WithParamInterface<Conversion> {};

TEST_P(Conversions, MapRuntimeRegionsOnly) {
  // Worked out before the switch, whereas Expected is called after it, when the virtual table can
  // be asked for.
  void* Pointer = reinterpret_cast<void*>(GetParam().Physical(Fw));
  EXPECT_EQ(ConvertDuringSwitch(GetParam().Disposition, &Pointer), GetParam().Status);
  // Checked for failures too: a refused conversion must leave the pointer as it was.
  EXPECT_EQ(reinterpret_cast<UINT64>(Pointer), GetParam().Expected(Fw));
}

UINT64 PhysicalTable(sim::Firmware& Fw) {
  return sim::Address(Fw.PhysicalRuntimeServices());
}
UINT64 VirtualTable(sim::Firmware& Fw) {
  return sim::Address(Fw.VirtualRuntimeServices());
}

// A conversion keeps the offset within its region: 0x48 bytes into the physical table becomes 0x48
// bytes into the virtual one. The window covers a single page, so its first address plus
// EFI_PAGE_SIZE lies outside and isn't found. A null pointer passes only with EFI_OPTIONAL_PTR,
// and stays null.
INSTANTIATE_TEST_SUITE_P(
    Pointers, Conversions,
    testing::Values(Conversion{"RuntimeTable", 0, PhysicalTable, EFI_SUCCESS, VirtualTable},
                    Conversion{"InsideRuntimeTable", 0,
                               [](sim::Firmware& Fw) { return PhysicalTable(Fw) + 0x48; },
                               EFI_SUCCESS,
                               [](sim::Firmware& Fw) { return VirtualTable(Fw) + 0x48; }},
                    Conversion{"ChipsetWindowTimer", 0, [](sim::Firmware&) { return kWindowTimer; },
                               EFI_SUCCESS, [](sim::Firmware&) { return kVirtualWindowTimer; }},
                    Conversion{"PastChipsetWindow", 0, [](sim::Firmware&) { return kPastWindow; },
                               EFI_NOT_FOUND, [](sim::Firmware&) { return kPastWindow; }},
                    Conversion{"NullOptional", EFI_OPTIONAL_PTR,
                               [](sim::Firmware&) { return 0ull; }, EFI_SUCCESS,
                               [](sim::Firmware&) { return 0ull; }},
                    Conversion{"NullNotOptional", 0, [](sim::Firmware&) { return 0ull; },
                               EFI_INVALID_PARAMETER, [](sim::Firmware&) { return 0ull; }}),
    [](const auto& Info) { return Info.param.Name; });

// Builds the firmware without the window among its runtime regions, so that only this option
// differs from the default fixture.
class UnmappedWindow : public VirtualSwitchTest {
protected:
  UnmappedWindow() : VirtualSwitchTest({.ChipsetWindowIsRuntimeMmio = false}) {}
};

TEST_F(UnmappedWindow, WindowNotDescribedAsRuntimeMmioDoesNotConvert) {
  void* Pointer = reinterpret_cast<void*>(BOARD_CHIPSET_MMIO_BASE);
  EXPECT_EQ(ConvertDuringSwitch(0, &Pointer), EFI_NOT_FOUND);
  EXPECT_EQ(Pointer, reinterpret_cast<void*>(BOARD_CHIPSET_MMIO_BASE));
}

TEST_F(VirtualSwitchTest, ConvertPointerOutsideTheSwitchIsAMisuse) {
  void* Pointer = Rt;
  // Before the switch this is a misuse even though boot services are still available and the
  // pointer lies in a runtime region.
  EXPECT_THROW(Rt->ConvertPointer(0, &Pointer), sim::FirmwareMisuse);
  Fw.ExitBootServices();
  ASSERT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);
  // Goes through the virtual table because the physical one no longer serves calls; its slots
  // would throw another exception.
  EXPECT_THROW(Fw.VirtualRuntimeServices()->ConvertPointer(0, &Pointer), sim::FirmwareMisuse);
}

// Leaves both arguments untouched; only its address matters, as a mark to find in the moved table.
EFI_STATUS EFIAPI StandInGetTime(EFI_TIME*, EFI_TIME_CAPABILITIES*) {
  return EFI_SUCCESS;
}

TEST_F(VirtualSwitchTest, TheTableMovesWithItsSlotsAndThePhysicalOneDies) {
  // Replaced before the switch, as a driver that provides the service would do, so the move has to
  // carry over the current slots and not the firmware's own defaults.
  Rt->GetTime = StandInGetTime;
  Fw.ExitBootServices();
  ASSERT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);

  EFI_RUNTIME_SERVICES* Virtual = Fw.SystemTable()->RuntimeServices;
  EXPECT_EQ(Virtual, Fw.VirtualRuntimeServices());
  EXPECT_EQ(Virtual->GetTime, StandInGetTime);
  EXPECT_TRUE(sim::TableCrc32Valid(Virtual->Hdr));
  // The system table holds the address of the runtime table. Once that changes, its checksum must
  // be computed again, or a consumer that verifies the header would reject it.
  EXPECT_TRUE(sim::TableCrc32Valid(Fw.SystemTable()->Hdr));

  UINTN Size = 0;
  EFI_GUID Guid{};
  EFI_TIME Time{};
  // An ordinary answer about a variable that doesn't exist proves that the moved table works.
  EXPECT_EQ(Virtual->GetVariable(u"Absent", &Guid, nullptr, &Size, nullptr), EFI_NOT_FOUND);
  EXPECT_THROW(Rt->GetVariable(u"Absent", &Guid, nullptr, &Size, nullptr), sim::StaleRuntimeTable);
  // This slot held the test's own function, yet it throws now, so the switch disables replaced
  // slots in the old table as well.
  EXPECT_THROW(Rt->GetTime(&Time, nullptr), sim::StaleRuntimeTable);
  EXPECT_THROW(Rt->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr), sim::StaleRuntimeTable);
}

TEST_F(VirtualSwitchTest, PlatformGlueLearnsEachRegionsAddressBeforeTheNotifications) {
  std::vector<std::string> Order;
  Fw.AddressMap().OnRegionMapped([&](const sim::RuntimeRegion& Region) {
    if (Region.PhysicalStart == sim::kChipsetMmioPhysicalBase) {
      Order.push_back("window at " + std::to_string(Region.VirtualStart.value_or(0)));
    }
  });
  DuringSwitch = [&](EFI_RUNTIME_SERVICES*) { Order.push_back("notification"); };
  EFI_EVENT Event = nullptr;
  Bs->CreateEvent(EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, RunDuringSwitch, Rt, &Event);
  Fw.ExitBootServices();
  ASSERT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);
  const uint64_t Virtual = sim::FirmwareOptions{}.ChipsetWindowVirtualBase;
  EXPECT_EQ(Order,
            (std::vector<std::string>{"window at " + std::to_string(Virtual), "notification"}));
  EXPECT_EQ(Fw.AddressMap().VirtualAddressOf(kWindowTimer), kVirtualWindowTimer);
}

TEST_F(VirtualSwitchTest, TheSwitchHappensOnceAndOnlyAfterExitBootServices) {
  EXPECT_EQ(Fw.SetVirtualAddressMap(), EFI_UNSUPPORTED);
  Fw.ExitBootServices();
  std::vector<EFI_MEMORY_DESCRIPTOR> Map = Fw.AddressMap().PlannedMap();
  // Leaves one runtime region without a virtual address, which makes the map incomplete.
  Map.pop_back();
  EXPECT_EQ(Fw.SetVirtualAddressMap(Map), EFI_NO_MAPPING);
  // The rejected map must not use up the one permitted switch: a complete map is still accepted,
  // and only the call after it is refused.
  EXPECT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(Fw.SetVirtualAddressMap(), EFI_UNSUPPORTED);
  EXPECT_EQ(Fw.Phase(), sim::FirmwarePhase::Virtual);
}

} // namespace
