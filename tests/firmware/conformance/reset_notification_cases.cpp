// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Reset Notification protocol: the driver's instance among the firmware's, the statuses of
// its two functions, its notifications at ResetSystem and the capacity of its table. What is
// registered here lies in the application's memory, which the firmware frees when it exits and
// a later reset would still call: every function is unregistered before the group returns.
#include "board/board_settings.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "platform/uefi/reset_notification_protocol.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/uefi_app/bytes.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/driver_image.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

// A call of one of the application's notifications: which one, and what it received.
struct NotifyCall {
  UINTN Function;
  EFI_RESET_TYPE ResetType;
  EFI_STATUS ResetStatus;
  UINTN DataSize;
  const void* ResetData;
};

// Room for more calls than a case expects, so that a call too many shows in the count and the
// ones before it can still be compared.
constexpr UINTN KeptCalls = 4;
NotifyCall Calls[KeptCalls];
UINTN CallCount;

template <UINTN N>
void EFIAPI Notify(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                   const void* ResetData) {
  if (CallCount < KeptCalls) {
    Calls[CallCount] = {N, ResetType, ResetStatus, DataSize, ResetData};
  }
  ++CallCount;
}

// One function more than the driver's table holds, so that filling it ends in
// EFI_OUT_OF_RESOURCES whatever the platform left free. Each Notify<N> stores its own N, which
// keeps the linker from folding them into one function of one address.
constexpr UINTN NotifyCount = BOARD_RESET_NOTIFY_CAPACITY + 1;

struct NotifyTable {
  EFI_RESET_SYSTEM Functions[NotifyCount];
};

template <UINTN N> constexpr void Fill(NotifyTable& Table) {
  Table.Functions[N] = Notify<N>;
  if constexpr (N > 0) {
    Fill<N - 1>(Table);
  }
}

constexpr NotifyTable MakeNotifyTable() {
  NotifyTable Table = {};
  Fill<NotifyCount - 1>(Table);
  return Table;
}

constexpr NotifyTable Notifications = MakeNotifyTable();

// The index that stands for a null function.
constexpr UINTN NullFunction = NotifyCount;

// The driver's instance, and which of the application's functions it holds.
class Registrations {
public:
  explicit Registrations(EFI_RESET_NOTIFICATION_PROTOCOL* Instance) : Protocol(Instance) {}

  EFI_STATUS Register(UINTN Index) {
    const EFI_STATUS Status = Protocol->RegisterResetNotify(Protocol, Function(Index));
    if (Status == EFI_SUCCESS && Index < NotifyCount) {
      Held[Index] = true;
    }
    return Status;
  }

  EFI_STATUS Unregister(UINTN Index) {
    const EFI_STATUS Status = Protocol->UnregisterResetNotify(Protocol, Function(Index));
    if (Status == EFI_SUCCESS && Index < NotifyCount) {
      Held[Index] = false;
    }
    return Status;
  }

  // Unregisters every one of the application's functions, also those it does not believe held:
  // true when the driver held exactly the ones it does.
  bool UnregisterAll() {
    bool AsHeld = true;
    for (UINTN I = 0; I < NotifyCount; ++I) {
      const EFI_STATUS Expected = Held[I] ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
      AsHeld = Unregister(I) == Expected && AsHeld;
    }
    return AsHeld;
  }

private:
  EFI_RESET_NOTIFICATION_PROTOCOL* Protocol;
  bool Held[NotifyCount] = {};

  static EFI_RESET_SYSTEM Function(UINTN Index) {
    return Index < NotifyCount ? Notifications.Functions[Index] : nullptr;
  }
};

bool InDriver(const DriverImage& Driver, const EFI_RESET_NOTIFICATION_PROTOCOL* Instance) {
  return Driver.Contains(reinterpret_cast<const void*>(Instance->RegisterResetNotify)) &&
         Driver.Contains(reinterpret_cast<const void*>(Instance->UnregisterResetNotify));
}

// True when Handle holds the Reset Notification protocol and nothing else.
bool HoldsOnlyResetNotification(EFI_HANDLE Handle) {
  EFI_GUID** Protocols = nullptr;
  UINTN Count = 0;
  if (EFI_ERROR(BootServices->ProtocolsPerHandle(Handle, &Protocols, &Count))) {
    return false;
  }
  const bool Only = Count == 1 && SameGuid(*Protocols[0], EFI_RESET_NOTIFICATION_PROTOCOL_GUID);
  BootServices->FreePool(Protocols);
  return Only;
}

// The driver's instance: of the handles holding the protocol, the one whose functions lie in the
// driver's image. Loaded beside the firmware's own reset driver, the driver makes the second
// provider. The entry puts it on a handle of its own.
EFI_RESET_NOTIFICATION_PROTOCOL* FindDriverInstance() {
  DriverImage Driver;
  if (FindDriverImages(Driver) != 1) {
    Line().Text("info: no driver image, so no Reset Notification cases").Print();
    return nullptr;
  }
  HandleList Holders(EFI_RESET_NOTIFICATION_PROTOCOL_GUID);
  CheckValue("install.reset_notification_handles", Holders.Count, Driver.Providers());
  EFI_RESET_NOTIFICATION_PROTOCOL* Found = nullptr;
  EFI_HANDLE FoundHandle = nullptr;
  UINTN InDriverCount = 0;
  for (UINTN I = 0; I < Holders.Count; ++I) {
    void* Interface = nullptr;
    if (EFI_ERROR(BootServices->HandleProtocol(
            Holders.Handles[I], &EFI_RESET_NOTIFICATION_PROTOCOL_GUID, &Interface)) ||
        Interface == nullptr) {
      continue;
    }
    auto* Instance = static_cast<EFI_RESET_NOTIFICATION_PROTOCOL*>(Interface);
    if (InDriver(Driver, Instance)) {
      Found = Instance;
      FoundHandle = Holders.Handles[I];
      ++InDriverCount;
    }
  }
  if (!CheckValue("install.reset_notification_in_driver_image", InDriverCount, 1)) {
    return nullptr;
  }
  HandleList Reset(EFI_RESET_ARCH_PROTOCOL_GUID);
  HandleList Rtc(EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID);
  Check("install.reset_notification_on_a_handle_of_its_own",
        FoundHandle != Driver.Handle && !Reset.Holds(FoundHandle) && !Rtc.Holds(FoundHandle) &&
            HoldsOnlyResetNotification(FoundHandle));
  return Found;
}

struct StatusCase {
  const char* Case;
  EFI_STATUS (Registrations::*Call)(UINTN);
  UINTN Function;
  EFI_STATUS Expected;
};

// In this order: each case finds the table as the ones before left it.
const StatusCase StatusCases[] = {
    {"RegisterResetNotify.null_function", &Registrations::Register, NullFunction,
     EFI_INVALID_PARAMETER},
    {"UnregisterResetNotify.null_function", &Registrations::Unregister, NullFunction,
     EFI_INVALID_PARAMETER},
    {"RegisterResetNotify.new_function", &Registrations::Register, 0, EFI_SUCCESS},
    {"RegisterResetNotify.registered_function", &Registrations::Register, 0, EFI_ALREADY_STARTED},
    {"UnregisterResetNotify.function_not_registered", &Registrations::Unregister, 1,
     EFI_INVALID_PARAMETER},
    {"UnregisterResetNotify.registered_function", &Registrations::Unregister, 0, EFI_SUCCESS},
    {"UnregisterResetNotify.function_unregistered_already", &Registrations::Unregister, 0,
     EFI_INVALID_PARAMETER},
};

void CheckStatuses(Registrations& Held) {
  for (const StatusCase& Each : StatusCases) {
    CheckStatus(Each.Case, (Held.*Each.Call)(Each.Function), Each.Expected);
  }
}

// ResetSystem's arguments besides the type: 7, past the defined types, makes the driver run the
// notifications and its hooks and return.
struct ResetArguments {
  EFI_STATUS Status;
  UINTN DataSize;
  const void* Data;
};

constexpr EFI_RESET_TYPE PastTheResetTypes = static_cast<EFI_RESET_TYPE>(7);
constexpr CHAR16 FirstReason[] = u"notify both";
constexpr CHAR16 SecondReason[] = u"notify one";
// Statuses and sizes differ between the calls, so that a notification handed stale or mixed-up
// arguments shows.
const ResetArguments FirstReset = {EFI_ABORTED, sizeof(FirstReason), FirstReason};
const ResetArguments SecondReset = {EFI_DEVICE_ERROR, sizeof(SecondReason), SecondReason};

void CallResetSystem(const ResetArguments& Arguments) {
  CallCount = 0;
  RuntimeServices->ResetSystem(PastTheResetTypes, Arguments.Status, Arguments.DataSize,
                               Arguments.Data);
}

bool CalledInOrder(const UINTN* Functions, UINTN Count) {
  if (CallCount != Count || Count > KeptCalls) {
    return false;
  }
  for (UINTN I = 0; I < Count; ++I) {
    if (Calls[I].Function != Functions[I]) {
      return false;
    }
  }
  return true;
}

bool ReceivedArguments(const ResetArguments& Arguments) {
  if (CallCount == 0 || CallCount > KeptCalls) {
    return false;
  }
  for (UINTN I = 0; I < CallCount; ++I) {
    const NotifyCall& Call = Calls[I];
    if (Call.ResetType != PastTheResetTypes || Call.ResetStatus != Arguments.Status ||
        Call.DataSize != Arguments.DataSize || Call.ResetData != Arguments.Data) {
      return false;
    }
  }
  return true;
}

// Two functions, the later in memory registered first, so that a table kept in the order of
// addresses would call them the wrong way round.
void CheckNotificationsAtResetSystem(Registrations& Held) {
  const bool ZeroFirst = reinterpret_cast<UINTN>(Notifications.Functions[0]) >
                         reinterpret_cast<UINTN>(Notifications.Functions[1]);
  const UINTN Order[] = {ZeroFirst ? 0U : 1U, ZeroFirst ? 1U : 0U};
  if (!Check("RegisterResetNotify.two_functions",
             Held.Register(Order[0]) == EFI_SUCCESS && Held.Register(Order[1]) == EFI_SUCCESS)) {
    return;
  }
  CallResetSystem(FirstReset);
  Check("ResetSystem.notifications_once_each_in_registration_order", CalledInOrder(Order, 2));
  Check("ResetSystem.notifications_receive_the_callers_arguments", ReceivedArguments(FirstReset));

  CheckStatus("UnregisterResetNotify.first_of_two", Held.Unregister(Order[0]), EFI_SUCCESS);
  CallResetSystem(SecondReset);
  Check("ResetSystem.unregistered_notification_not_called",
        CalledInOrder(&Order[1], 1) && ReceivedArguments(SecondReset));
  CheckStatus("UnregisterResetNotify.second_of_two", Held.Unregister(Order[1]), EFI_SUCCESS);
}

// The platform's own drivers may hold places in the table already, so the application cannot
// know how many of its functions fit; it fills what is left.
void CheckCapacity(Registrations& Held) {
  UINTN Accepted = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  while (Accepted < NotifyCount && (Status = Held.Register(Accepted)) == EFI_SUCCESS) {
    ++Accepted;
  }
  Line()
      .Text("info: the Reset Notification table took ")
      .Decimal(static_cast<INT64>(Accepted))
      .Text(" functions, capacity ")
      .Decimal(static_cast<INT64>(BOARD_RESET_NOTIFY_CAPACITY))
      .Print();
  CheckStatus("RegisterResetNotify.table_full", Status, EFI_OUT_OF_RESOURCES);
  Check("RegisterResetNotify.takes_one_to_capacity",
        Accepted >= 1 && Accepted <= BOARD_RESET_NOTIFY_CAPACITY);
  if (Status != EFI_OUT_OF_RESOURCES || Accepted == 0) {
    return;
  }
  // The function at Accepted was refused. One taken out leaves room for it, and for no more.
  Check("RegisterResetNotify.room_for_one_after_unregistering_one",
        Held.Unregister(0) == EFI_SUCCESS && Held.Register(Accepted) == EFI_SUCCESS &&
            Held.Register(0) == EFI_OUT_OF_RESOURCES);
}

} // namespace

namespace {

void RunCases(bool WithResetSystem) {
  EFI_RESET_NOTIFICATION_PROTOCOL* Instance = FindDriverInstance();
  if (Instance == nullptr) {
    return;
  }
  Registrations Held(Instance);
  CheckStatuses(Held);
  if (WithResetSystem) {
    CheckNotificationsAtResetSystem(Held);
  }
  CheckCapacity(Held);
  Check("UnregisterResetNotify.all_of_the_applications_functions", Held.UnregisterAll());
}

} // namespace

void RunResetNotificationCases() {
  RunCases(true);
}

void RunResetNotificationStatusCases() {
  RunCases(false);
}
