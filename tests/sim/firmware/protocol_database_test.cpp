// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <type_traits>

#include <gtest/gtest.h>

#include "platform/uefi/loaded_image_protocol.h"
#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "sim/firmware/firmware.h"

namespace {

// Handles and events are distinct types: neither passes for the other, nor does a bare pointer.
static_assert(!std::is_convertible_v<EFI_EVENT, EFI_HANDLE>);
static_assert(!std::is_convertible_v<EFI_HANDLE, EFI_EVENT>);
// An alias of void* for the handle type would make this conversion implicit and stop the build
// here.
static_assert(!std::is_convertible_v<void*, EFI_HANDLE>);

// A pointer the firmware never handed out, passed as a handle.
EFI_HANDLE ForgedHandle(void* Pointer) {
  // The explicit cast is needed because the assertions above rule out an implicit conversion from
  // void*.
  return reinterpret_cast<EFI_HANDLE>(Pointer);
}

class ProtocolsTest : public testing::Test {
protected:
  // Must stay the first member: Bs is initialised from it, and members are initialised in the
  // order of their declaration.
  sim::Firmware Fw;
  EFI_BOOT_SERVICES* Bs = Fw.SystemTable()->BootServices;
  // The services take a protocol GUID by pointer, so the tests need objects whose addresses they
  // can pass.
  EFI_GUID Metronome = EFI_METRONOME_ARCH_PROTOCOL_GUID;
  EFI_GUID Reset = EFI_RESET_ARCH_PROTOCOL_GUID;
  EFI_GUID Rtc = EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID;
  // Stand as interfaces by address alone; their values are never read. They are two objects so
  // that a check can tell which of two installs took effect.
  int InterfaceA = 0;
  int InterfaceB = 0;
};

TEST_F(ProtocolsTest, ANullHandleGetsANewHandleEachTime) {
  EFI_HANDLE First = nullptr;
  EFI_HANDLE Second = nullptr;
  ASSERT_EQ(Bs->InstallProtocolInterface(&First, &Reset, EFI_NATIVE_INTERFACE, nullptr),
            EFI_SUCCESS);
  ASSERT_EQ(Bs->InstallProtocolInterface(&Second, &Rtc, EFI_NATIVE_INTERFACE, nullptr),
            EFI_SUCCESS);
  EXPECT_NE(First, nullptr);
  EXPECT_NE(First, Second);
  EXPECT_NE(First, Fw.ImageHandle());
  // Comparing the whole list shows that exactly one handle carries the protocol.
  EXPECT_EQ(Fw.Protocols().HandlesWith(Reset), std::vector<EFI_HANDLE>{First});
  // A protocol installed with a null interface gives an optional that holds null, while one that
  // isn't on the handle gives an empty optional. The next two checks keep these answers apart.
  EXPECT_EQ(Fw.Protocols().InterfaceOn(Second, Rtc), std::optional<void*>(nullptr));
  EXPECT_EQ(Fw.Protocols().InterfaceOn(Second, Reset), std::nullopt);
}

TEST_F(ProtocolsTest, AProtocolGoesOnAHandleOnlyOnce) {
  EFI_HANDLE Image = Fw.ImageHandle();
  ASSERT_EQ(Bs->InstallProtocolInterface(&Image, &Metronome, EFI_NATIVE_INTERFACE, &InterfaceA),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->InstallProtocolInterface(&Image, &Metronome, EFI_NATIVE_INTERFACE, &InterfaceB),
            EFI_INVALID_PARAMETER);
  // The refused second install must not have replaced the first interface: the answer is still A,
  // not B.
  EXPECT_EQ(Fw.Protocols().InterfaceOn(Image, Metronome), std::optional<void*>(&InterfaceA));
}

TEST_F(ProtocolsTest, InstallRefusesBadArguments) {
  // Non-null, so the install can't take it as a request for a new handle and has to look it up.
  EFI_HANDLE Unknown = ForgedHandle(&InterfaceB);
  EFI_HANDLE Fresh = nullptr;
  EXPECT_EQ(Bs->InstallProtocolInterface(nullptr, &Reset, EFI_NATIVE_INTERFACE, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->InstallProtocolInterface(&Fresh, nullptr, EFI_NATIVE_INTERFACE, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->InstallProtocolInterface(&Unknown, &Reset, EFI_NATIVE_INTERFACE, nullptr),
            EFI_INVALID_PARAMETER);
  // A refused install must neither create a handle for the caller nor leave the protocol on one.
  EXPECT_EQ(Fresh, nullptr);
  EXPECT_TRUE(Fw.Protocols().HandlesWith(Reset).empty());
}

TEST_F(ProtocolsTest, InstallMultipleTakesEveryPairUpToTheNull) {
  EFI_HANDLE Handle = nullptr;
  // Arguments after the handle come in pairs of GUID and interface, and a null in a GUID's place
  // ends them. Handle starts null, so the first pair needs a new handle and the second must land
  // on that same one.
  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&Handle, &Reset, &InterfaceA, &Rtc, &InterfaceB,
                                                  nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Fw.Protocols().InterfaceOn(Handle, Reset), std::optional<void*>(&InterfaceA));
  EXPECT_EQ(Fw.Protocols().InterfaceOn(Handle, Rtc), std::optional<void*>(&InterfaceB));
}

TEST_F(ProtocolsTest, InstallMultipleIsAllOrNothing) {
  EFI_HANDLE Handle = nullptr;
  // Puts Rtc on the handle beforehand, so that the second pair of the call below is a duplicate.
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Rtc, EFI_NATIVE_INTERFACE, nullptr),
            EFI_SUCCESS);
  EFI_HANDLE Same = Handle;
  // The null after Reset is its interface, not the end of the list; the last null is the end.
  // Reset could go on by itself, but Rtc is already there, so the whole call fails and Reset must
  // not remain.
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Same, &Reset, nullptr, &Rtc, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Same, Handle);
  EXPECT_TRUE(Fw.Protocols().HandlesWith(Reset).empty());
}

// The metronome protocol with interface A goes on a new handle or on the image handle; one
// UninstallProtocolInterface call follows.
enum class Target { NewHandle, ImageHandle, UnknownHandle };

// One row of the uninstall table. NullProtocol and OtherInterface each spoil one argument of the
// call; ProtocolKept and HandleKept state what the database must hold afterwards, whatever the
// status.
struct UninstallCase {
  const char* Name;
  Target On;
  bool NullProtocol;
  bool OtherInterface;
  EFI_STATUS Status;
  bool ProtocolKept;
  bool HandleKept;
};

class Uninstall : public ProtocolsTest, public testing::WithParamInterface<UninstallCase> {};

TEST_P(Uninstall, TakesOffOnlyTheInterfaceInstalledAndDropsAnEmptyHandle) {
  const UninstallCase& Case = GetParam();
  // A null value makes the install below create a handle, which then carries the metronome
  // protocol alone. The image handle already carries the loaded image protocol.
  EFI_HANDLE Handle = Case.On == Target::ImageHandle ? Fw.ImageHandle() : nullptr;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Metronome, EFI_NATIVE_INTERFACE, &InterfaceA),
            EFI_SUCCESS);
  // Only the argument is forged. The checks below still use Handle, so they show that the real one
  // was left untouched.
  EFI_HANDLE Argument = Case.On == Target::UnknownHandle ? ForgedHandle(&InterfaceB) : Handle;

  EXPECT_EQ(Bs->UninstallProtocolInterface(Argument, Case.NullProtocol ? nullptr : &Metronome,
                                           Case.OtherInterface ? &InterfaceB : &InterfaceA),
            Case.Status);
  EXPECT_EQ(Fw.Protocols().InterfaceOn(Handle, Metronome).has_value(), Case.ProtocolKept);
  // A handle lives as long as it carries a protocol. In LastProtocol the new handle loses its only
  // one and is gone; in FromTheImageHandle the loaded image protocol keeps it alive.
  EXPECT_EQ(Fw.Protocols().IsHandle(Handle), Case.HandleKept);
  EXPECT_TRUE(
      Fw.Protocols().InterfaceOn(Fw.ImageHandle(), EFI_LOADED_IMAGE_PROTOCOL_GUID).has_value());
}

// WrongInterface, for example, installs A and asks to remove B: the GUID matches but the interface
// doesn't, so the call gives EFI_NOT_FOUND and both the protocol and the handle stay.
INSTANTIATE_TEST_SUITE_P(Calls, Uninstall,
                         testing::Values(UninstallCase{"LastProtocol", Target::NewHandle, false,
                                                       false, EFI_SUCCESS, false, false},
                                         UninstallCase{"WrongInterface", Target::NewHandle, false,
                                                       true, EFI_NOT_FOUND, true, true},
                                         UninstallCase{"FromTheImageHandle", Target::ImageHandle,
                                                       false, false, EFI_SUCCESS, false, true},
                                         UninstallCase{"UnknownHandle", Target::UnknownHandle,
                                                       false, false, EFI_INVALID_PARAMETER, true,
                                                       true},
                                         UninstallCase{"NullProtocol", Target::NewHandle, true,
                                                       false, EFI_INVALID_PARAMETER, true, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ProtocolsTest, LocateFindsTheFirstInstanceAndClearsTheInterfaceOnFailure) {
  // Starts non-null so that the failed lookup has something to clear.
  void* Found = &InterfaceB;
  EXPECT_EQ(Bs->LocateProtocol(&Metronome, nullptr, &Found), EFI_NOT_FOUND);
  EXPECT_EQ(Found, nullptr);

  EFI_HANDLE First = nullptr;
  EFI_HANDLE Second = nullptr;
  Bs->InstallProtocolInterface(&First, &Metronome, EFI_NATIVE_INTERFACE, &InterfaceA);
  Bs->InstallProtocolInterface(&Second, &Metronome, EFI_NATIVE_INTERFACE, &InterfaceB);
  EXPECT_EQ(Bs->LocateProtocol(&Metronome, nullptr, &Found), EFI_SUCCESS);
  // Both handles carry the protocol; the one installed first is the one found.
  EXPECT_EQ(Found, &InterfaceA);
  // The log counts calls, not successes: one failed lookup and one that succeeded make 2.
  EXPECT_EQ(Fw.Log().Count("LocateProtocol"), 2u);
}

TEST_F(ProtocolsTest, LocateWithARegistrationKeyIsAMisuse) {
  void* Found = nullptr;
  // A non-null second argument is a registration key. The simulator throws for it instead of
  // returning a status, so a caller can't pass over it as an ordinary failure.
  EXPECT_THROW(Bs->LocateProtocol(&Metronome, &InterfaceA, &Found), sim::FirmwareMisuse);
}

TEST_F(ProtocolsTest, TheImageHandleCarriesTheLoadedImageProtocol) {
  void* Interface = nullptr;
  EFI_GUID LoadedImage = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EXPECT_EQ(Bs->HandleProtocol(Fw.ImageHandle(), &LoadedImage, &Interface), EFI_SUCCESS);
  EXPECT_NE(Interface, nullptr);
  // A known handle without the protocol gives EFI_UNSUPPORTED. The forged one below lacks it too
  // but gives EFI_INVALID_PARAMETER, so the two failures can be told apart.
  EXPECT_EQ(Bs->HandleProtocol(Fw.ImageHandle(), &Reset, &Interface), EFI_UNSUPPORTED);
  EXPECT_EQ(Bs->HandleProtocol(ForgedHandle(&InterfaceA), &Reset, &Interface),
            EFI_INVALID_PARAMETER);
}

} // namespace
