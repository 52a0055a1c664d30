// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "sim/firmware/firmware.h"

namespace {

constexpr UINT32 kBootOnly = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kRuntime = kBootOnly | EFI_VARIABLE_RUNTIME_ACCESS;

class VariablesTest : public testing::Test {
protected:
  VariablesTest() {
    Fw.Variables().Put({u"EfiTime", Vendor, kRuntime, {0xD4, 0xFE, 0x01}});
    Fw.Variables().Put({u"BootSecret", Vendor, kBootOnly, {0x55}});
  }

  // Size goes both ways: the buffer's capacity before the call, the stored size after it. Hence
  // the reference, which lets a test pass the result of one call into the next.
  EFI_STATUS Get(const char16_t* Name, UINTN& Size, void* Data, UINT32* Attributes = nullptr) {
    return Rt->GetVariable(Name, &Vendor, Attributes, &Size, Data);
  }
  EFI_STATUS Set(const char16_t* Name, UINT32 Attributes, std::vector<UINT8> Data) {
    // An empty vector's data() may or may not be null, so a deletion passes null explicitly to be
    // the same on every library.
    return Rt->SetVariable(Name, &Vendor, Attributes, Data.size(),
                           Data.empty() ? nullptr : Data.data());
  }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> Found;
    // An empty name asks for the first variable. After that, the name and GUID written by one call
    // are the position from which the next continues, so neither may be changed between calls.
    CHAR16 Name[64] = u"";
    EFI_GUID Guid{};
    // Size is in bytes, 128 for this buffer, and is set back before each call because the service
    // overwrites it with the length of the name it returned. The walk ends at the first status
    // other than success.
    for (UINTN Size = sizeof Name; Rt->GetNextVariableName(&Size, Name, &Guid) == EFI_SUCCESS;
         Size = sizeof Name) {
      Found.push_back(Name);
    }
    return Found;
  }

  sim::Firmware Fw;
  EFI_RUNTIME_SERVICES* Rt = Fw.SystemTable()->RuntimeServices;
  EFI_GUID Vendor = {0x9D0DA369, 0x540B, 0x46F8, {0x85, 0xA0, 0x2B, 0x5F, 0x2C, 0x30, 0x1E, 0x15}};
};

TEST_F(VariablesTest, ASmallBufferGetsTheNeededSizeAndTheAttributes) {
  UINTN Size = 0;
  UINT32 Attributes = 0;
  EXPECT_EQ(Get(u"EfiTime", Size, nullptr, &Attributes), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 3u);
  EXPECT_EQ(Attributes, kRuntime);

  UINT8 Data[3] = {};
  EXPECT_EQ(Get(u"EfiTime", Size, Data), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(Data, Data + 3), (std::vector<UINT8>{0xD4, 0xFE, 0x01}));
}

TEST_F(VariablesTest, ALargerBufferReportsTheStoredSize) {
  UINT8 Data[16] = {};
  UINTN Size = sizeof Data;
  EXPECT_EQ(Get(u"EfiTime", Size, Data), EFI_SUCCESS);
  EXPECT_EQ(Size, 3u);
}

TEST_F(VariablesTest, MissingArgumentsAndNamesAreRefused) {
  UINTN Size = 8;
  UINT8 Data[8] = {};
  EXPECT_EQ(Get(u"Missing", Size, Data), EFI_NOT_FOUND);
  EXPECT_EQ(Get(u"EfiTime", Size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->GetVariable(nullptr, &Vendor, nullptr, &Size, Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->GetVariable(u"EfiTime", nullptr, nullptr, &Size, Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->GetVariable(u"EfiTime", &Vendor, nullptr, nullptr, Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->SetVariable(nullptr, &Vendor, kRuntime, 1, Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Set(u"", kRuntime, {1}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->SetVariable(u"X", &Vendor, kRuntime, 1, nullptr), EFI_INVALID_PARAMETER);
}

// One write and its outcome. ExistsAfter speaks of the variable named in the row, so a refused
// change to a seeded variable expects true and a refused creation expects false.
struct SetCase {
  const char* Name;
  const char16_t* Variable;
  UINT32 Attributes;
  std::vector<UINT8> Data;
  EFI_STATUS Status;
  bool ExistsAfter;
};

class SetVariableCases : public VariablesTest, public testing::WithParamInterface<SetCase> {};

TEST_P(SetVariableCases, FollowTheUefiRules) {
  const SetCase& C = GetParam();
  EXPECT_EQ(Set(C.Variable, C.Attributes, C.Data), C.Status);
  EXPECT_EQ(Fw.Variables().Find(C.Variable, Vendor) != nullptr, C.ExistsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SetVariableCases,
    testing::Values(
        SetCase{"Create", u"RTCALARM", kRuntime, std::vector<UINT8>(16), EFI_SUCCESS, true},
        SetCase{"Replace", u"EfiTime", kRuntime, {1, 2, 3}, EFI_SUCCESS, true},
        SetCase{"DeleteBySizeZero", u"EfiTime", kRuntime, {}, EFI_SUCCESS, false},
        SetCase{"DeleteByAttributesZero", u"EfiTime", 0, {1}, EFI_SUCCESS, false},
        SetCase{"DeleteMissing", u"Missing", kRuntime, {}, EFI_NOT_FOUND, false},
        SetCase{"RuntimeWithoutBootAccess",
                u"New",
                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS,
                {1},
                EFI_INVALID_PARAMETER,
                false},
        SetCase{"AuthenticatedWrite", u"New", kRuntime | 0x20, {1}, EFI_INVALID_PARAMETER, false},
        SetCase{"ChangedAttributes", u"EfiTime", kBootOnly, {1}, EFI_INVALID_PARAMETER, true}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(VariablesTest, AfterExitBootServicesOnlyRuntimeVariablesExist) {
  Fw.ExitBootServices();
  UINTN Size = 8;
  UINT8 Data[8] = {};
  EXPECT_EQ(Get(u"BootSecret", Size, Data), EFI_NOT_FOUND);
  EXPECT_EQ(Get(u"EfiTime", Size, Data), EFI_SUCCESS);
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"EfiTime"});
  EXPECT_EQ(Set(u"BootSecret", kBootOnly, {}), EFI_NOT_FOUND);
  EXPECT_EQ(Set(u"NewBootOnly", kBootOnly, {1}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Set(u"NewRuntime", kRuntime, {1}), EFI_SUCCESS);
  EXPECT_EQ(Fw.Log().Count("SetVariable", sim::FirmwarePhase::AfterExitBootServices), 3u);
}

TEST_F(VariablesTest, GetNextVariableNameWalksInCreationOrder) {
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"EfiTime", u"BootSecret"}));

  // Room for 4 characters, or 8 bytes. The first name needs 7 characters and its terminator, 16
  // bytes, and Size must report that figure with the terminator included.
  CHAR16 Name[4] = u"";
  UINTN Size = sizeof Name;
  EFI_GUID Guid{};
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Name, &Guid), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, sizeof(u"EfiTime"));

  CHAR16 Unknown[16] = u"Unknown";
  Size = sizeof Unknown;
  // The walk continues from a name, so one that isn't in the store is an invalid argument and not
  // the end of the list.
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Unknown, &Guid), EFI_INVALID_PARAMETER);
}

class VariableFile : public testing::Test {
protected:
  // The process id keeps test processes that run at the same time from sharing a file.
  std::filesystem::path File =
      std::filesystem::path(testing::TempDir()) / ("vars-" + std::to_string(::getpid()) + ".txt");
  // Removing a file that doesn't exist isn't an error, so this suits a test that never wrote one.
  // It also leaves the path free for the next test, which may rely on the file being absent.
  void TearDown() override { std::filesystem::remove(File); }
};

TEST_F(VariableFile, KeepsEveryVariableAcrossASaveAndALoad) {
  EFI_GUID Vendor = {0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};
  sim::VariableStore Saved;
  Saved.Put({u"CapsuleUpdateData", Vendor, kRuntime, {0x00, 0xFF, 0x10}});
  Saved.Put({u"Odd name\\\u00e9", Vendor, kBootOnly, {}});
  Saved.Save(File);

  sim::VariableStore Loaded;
  Loaded.Load(File);
  ASSERT_EQ(Loaded.All().size(), 2u);
  EXPECT_EQ(Loaded.Serialize(), Saved.Serialize());
  const sim::Variable* Odd = Loaded.Find(u"Odd name\\\u00e9", Vendor);
  ASSERT_NE(Odd, nullptr);
  EXPECT_EQ(Odd->Attributes, kBootOnly);
  EXPECT_EQ(Loaded.Find(u"CapsuleUpdateData", Vendor)->Data,
            (std::vector<UINT8>{0x00, 0xFF, 0x10}));
}

TEST_F(VariableFile, AMissingFileIsAnEmptyStoreAndAMalformedOneIsAnError) {
  sim::VariableStore Store;
  Store.Put({u"Stale", {}, kRuntime, {1}});
  Store.Load(File);
  EXPECT_TRUE(Store.All().empty());

  for (const char* Line : {"not-a-guid 0x7 Name 00", "9D0DA369-540B-46F8-85A0-2B5F2C301E15 7 N 0",
                           "9D0DA369-540B-46F8-85A0-2B5F2C301E15 0x7 Name zz"}) {
    std::ofstream(File) << Line << "\n";
    EXPECT_THROW(Store.Load(File), std::runtime_error) << Line;
  }
}

} // namespace
