// SPDX-License-Identifier: BSD-2-Clause-Patent
// The memory attributes table correction of the operating-system tests: an image's regions
// read from its section table, and the table entry that holds the image split along them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/os/runtime_attributes/image_regions.h"
#include "tests/os/runtime_attributes/pe_image.h"
#include "tests/os/runtime_attributes/table_split.h"

// Beside ImageRegion, for the matchers to find.
bool operator==(const ImageRegion& L, const ImageRegion& R) {
  return L.Start == R.Start && L.Pages == R.Pages && L.Attribute == R.Attribute;
}

void PrintTo(const ImageRegion& Region, std::ostream* Out) {
  *Out << std::hex << "{0x" << Region.Start << ", " << std::dec << Region.Pages << " pages, 0x"
       << std::hex << Region.Attribute << "}";
}

namespace {

constexpr UINT64 Page = EFI_PAGE_SIZE;
// Only added to offsets, never dereferenced: the image's bytes lie in a vector elsewhere.
constexpr UINT64 Base = 0x0F652000;
// These three are what SectionAttribute yields for the section kinds Text, ReadOnly and Writable
// below. ReadOnlyData is also the attribute of the headers and gaps.
constexpr UINT64 Code = EFI_MEMORY_RUNTIME | EFI_MEMORY_RO;
constexpr UINT64 ReadOnlyData = EFI_MEMORY_RUNTIME | EFI_MEMORY_RO | EFI_MEMORY_XP;
constexpr UINT64 Data = EFI_MEMORY_RUNTIME | EFI_MEMORY_XP;

struct Section {
  UINT32 VirtualAddress;
  UINT32 VirtualSize;
  UINT32 Characteristics;
};

constexpr UINT32 Text = IMAGE_SCN_MEM_EXECUTE | 0x40000020; // code, readable
constexpr UINT32 ReadOnly = 0x40000040;                     // initialised data, readable
constexpr UINT32 Writable = IMAGE_SCN_MEM_WRITE | ReadOnly;

// The headers of a PE32+ image as a loader leaves them at the image base.
struct PeImage {
  std::vector<UINT8> Bytes;
  UINT32 PeOffset = 0x80;

  // The bytes start as zeros and Put checks no bounds, so Size must leave room for the headers.
  // With four sections they end at 0x228: the table starts at 0x188 and each entry takes 40 bytes.
  PeImage(UINT64 Size, const std::vector<Section>& Sections) : Bytes(Size) {
    Put<UINT16>(0, IMAGE_DOS_SIGNATURE);
    Put<UINT32>(IMAGE_DOS_NEW_HEADER_OFFSET, PeOffset);
    Put<UINT32>(PeOffset, IMAGE_NT_SIGNATURE);
    IMAGE_FILE_HEADER File = {};
    File.Machine = 0x8664;
    File.NumberOfSections = static_cast<UINT16>(Sections.size());
    // Has to agree with the 0xF0 in SectionTable(), or the sections would be written where
    // DescribeImageRegions does not look.
    File.SizeOfOptionalHeader = 0xF0;
    Put(PeOffset + 4, File);
    Put<UINT16>(PeOffset + 4 + sizeof(File), IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    for (size_t I = 0; I < Sections.size(); ++I) {
      IMAGE_SECTION_HEADER Header = {};
      Header.VirtualAddress = Sections[I].VirtualAddress;
      Header.VirtualSize = Sections[I].VirtualSize;
      Header.Characteristics = Sections[I].Characteristics;
      Put(SectionTable() + I * sizeof(Header), Header);
    }
  }
  // 0x80 + 4 + 20 + 0xF0 = 0x188: signature, file header and optional header come before the
  // table.
  UINT64 SectionTable() const { return PeOffset + 4 + sizeof(IMAGE_FILE_HEADER) + 0xF0; }
  template <typename T> void Put(UINT64 Offset, const T& Value) {
    std::memcpy(Bytes.data() + Offset, &Value, sizeof(T));
  }
  // The vector is cut to the returned count, so a refusal, which returns 0, shows as an empty
  // vector.
  std::vector<ImageRegion> Regions(UINTN Capacity = 16) const {
    std::vector<ImageRegion> Found(Capacity);
    Found.resize(DescribeImageRegions(Bytes.data(), Base, Bytes.size(), Found.data(), Capacity));
    return Found;
  }
};

// The layout lld-link gives the driver: headers, code, constants, data, relocations.
const std::vector<Section> DriverLayout = {{0x1000, 0x1A37, Text},
                                           {0x3000, 0x0400, ReadOnly},
                                           {0x4000, 0x0010, Writable},
                                           {0x5000, 0x0030, ReadOnly}};

TEST(ImageRegions, FollowTheSectionsAndCoverEveryPageOfTheImage) {
  // 0x6800 bytes: the last page is only partly the image's, and lies past every section.
  const auto Regions = PeImage(0x6800, DriverLayout).Regions();
  // The code's 0x1A37 bytes round up to two pages. The sections end at 0x6000 and the image at
  // 0x7000 once rounded, which leaves the last region. It stays apart from the one before although
  // their attributes are equal, because neighbours are not merged.
  const std::vector<ImageRegion> Expected = {
      {Base, 1, ReadOnlyData},  {Base + 0x1000, 2, Code},         {Base + 0x3000, 1, ReadOnlyData},
      {Base + 0x4000, 1, Data}, {Base + 0x5000, 1, ReadOnlyData}, {Base + 0x6000, 1, ReadOnlyData}};
  EXPECT_EQ(Regions, Expected);
}

TEST(ImageRegions, ASectionMarkedWritableAndExecutableIsBoth) {
  // The section starts at 0x2000, so the header page and the unused page after it form one region
  // of two pages. With both bits set, neither EFI_MEMORY_XP nor EFI_MEMORY_RO is added.
  const auto Regions = PeImage(0x3000, {{0x2000, 0x100, Text | IMAGE_SCN_MEM_WRITE}}).Regions();
  const std::vector<ImageRegion> Expected = {{Base, 2, ReadOnlyData},
                                             {Base + 0x2000, 1, EFI_MEMORY_RUNTIME}};
  EXPECT_EQ(Regions, Expected);
}

// One way to make an image undescribable: through its sections, through damage done to the
// finished headers, or through too little room for the result.
struct Malformed {
  // Also becomes the test's name suffix, so it must be unique and made of characters that
  // googletest accepts in a name.
  const char* Name;
  std::vector<Section> Sections;
  // Runs after the constructor has written valid headers, so it overwrites just the field under
  // test.
  void (*Spoil)(PeImage&);
  UINTN Capacity;
};

void PrintTo(const Malformed& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class ImageRegionsRefuse : public testing::TestWithParam<Malformed> {};

TEST_P(ImageRegionsRefuse, AnImageTheyCannotDescribe) {
  // 0x6000 bytes is exactly where DriverLayout ends. Undamaged and with room for 16 it would give
  // five regions, so a refusal comes from the one thing the case changes.
  PeImage Image(0x6000, GetParam().Sections);
  GetParam().Spoil(Image);
  EXPECT_TRUE(Image.Regions(GetParam().Capacity).empty());
}

// For the cases whose sections or capacity already cause the refusal.
void Untouched(PeImage&) {}

// The optional header's magic lies 24 bytes past the PE signature's start: 4 for the signature, 20
// for the file header. In the overlap case 0x1001 bytes take two pages, so the first section ends
// at 0x3000, past the second's start at 0x2000. The same size at 0x5000 ends at 0x7000, beyond the
// image's 0x6000. Room for 4 falls one short of the layout's five regions.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRegionsRefuse,
    testing::Values(
        Malformed{"NoDosSignature", DriverLayout, [](PeImage& I) { I.Put<UINT16>(0, 0); }, 16},
        Malformed{"NoPeSignature", DriverLayout,
                  [](PeImage& I) { I.Put<UINT32>(I.PeOffset, 0x00004551); }, 16},
        Malformed{"Pe32NotPe32Plus", DriverLayout,
                  [](PeImage& I) { I.Put<UINT16>(I.PeOffset + 24, 0x10B); }, 16},
        Malformed{"PeHeaderPastTheImage", DriverLayout,
                  [](PeImage& I) { I.Put<UINT32>(IMAGE_DOS_NEW_HEADER_OFFSET, 0x5FFE); }, 16},
        Malformed{"SectionOffAPageBoundary", {{0x1200, 0x100, Text}}, Untouched, 16},
        Malformed{"SectionsOverlapping",
                  {{0x1000, 0x1001, Text}, {0x2000, 0x100, Writable}},
                  Untouched,
                  16},
        Malformed{"SectionPastTheImage", {{0x5000, 0x1001, Writable}}, Untouched, 16},
        Malformed{"MoreRegionsThanRoom", DriverLayout, Untouched, 4}),
    [](const testing::TestParamInfo<Malformed>& Info) { return Info.param.Name; });

// A table as the firmware writes it, with descriptors longer than EFI_MEMORY_DESCRIPTOR.
constexpr UINT32 DescriptorSize = 48;

// The descriptor members the tests compare. The virtual address and the bytes past the known
// members are left out.
struct Entry {
  UINT32 Type;
  UINT64 Start;
  UINT64 Pages;
  UINT64 Attribute;
};

std::vector<UINT8> MakeTable(const std::vector<Entry>& Entries, UINTN Bytes = 0) {
  std::vector<UINT8> Table(std::max<UINTN>(Bytes, 16 + Entries.size() * DescriptorSize), 0xEE);
  auto* Header = reinterpret_cast<EFI_MEMORY_ATTRIBUTES_TABLE*>(Table.data());
  *Header = {1, static_cast<UINT32>(Entries.size()), DescriptorSize, 0x5A};
  for (size_t I = 0; I < Entries.size(); ++I) {
    // AttributesEntry steps by the DescriptorSize in the header, so the header has to be filled in
    // before the first entry is located.
    EFI_MEMORY_DESCRIPTOR* D = AttributesEntry(Header, I);
    *D = {Entries[I].Type, Entries[I].Start, 0, Entries[I].Pages, Entries[I].Attribute};
    // Each descriptor's tail carries its index, 0xA0 for the first and 0xA1 for the second, so a
    // copy in the output can be traced to the entry it came from.
    std::memset(reinterpret_cast<UINT8*>(D) + sizeof(*D), static_cast<int>(0xA0 + I),
                DescriptorSize - sizeof(*D));
  }
  return Table;
}

// Walks by the table's own entry count and stride, so spare room at the end of the buffer is not
// read.
std::vector<Entry> EntriesOf(const std::vector<UINT8>& Table) {
  const auto* Header = reinterpret_cast<const EFI_MEMORY_ATTRIBUTES_TABLE*>(Table.data());
  std::vector<Entry> Entries;
  for (UINTN I = 0; I < Header->NumberOfEntries; ++I) {
    const EFI_MEMORY_DESCRIPTOR* D = AttributesEntry(Header, I);
    Entries.push_back({D->Type, D->PhysicalStart, D->NumberOfPages, D->Attribute});
  }
  return Entries;
}

bool operator==(const Entry& L, const Entry& R) {
  return L.Type == R.Type && L.Start == R.Start && L.Pages == R.Pages && L.Attribute == R.Attribute;
}

void PrintTo(const Entry& E, std::ostream* Out) {
  *Out << std::hex << "{type " << E.Type << ", 0x" << E.Start << ", " << std::dec << E.Pages
       << " pages, 0x" << std::hex << E.Attribute << "}";
}

constexpr UINT32 RtCode = EfiRuntimeServicesCode;
constexpr UINT32 RtData = EfiRuntimeServicesData;
// Four pages without a gap, as SplitTableForImage takes the whole range from the first region's
// start and the last region's end.
const std::vector<ImageRegion> Image = {
    {Base, 1, ReadOnlyData}, {Base + Page, 2, Code}, {Base + 3 * Page, 1, Data}};

std::vector<UINT8> Split(const std::vector<UINT8>& Table, EFI_STATUS Expected) {
  const auto* In = reinterpret_cast<const EFI_MEMORY_ATTRIBUTES_TABLE*>(Table.data());
  // The fill makes unwritten bytes visible: after a refusal the whole buffer must still be 0xCC.
  std::vector<UINT8> Out(SplitTableSize(In, Image.size()), 0xCC);
  EXPECT_EQ(SplitTableForImage(In, Image.data(), Image.size(),
                               reinterpret_cast<EFI_MEMORY_ATTRIBUTES_TABLE*>(Out.data())),
            Expected);
  return Out;
}

TEST(TableSplit, TheHoldingEntryGivesWayToTheImageAndKeepsItsOtherPages) {
  // The middle entry starts two pages before the image and has eight pages, so two remain on each
  // side of the image's four.
  const auto Table = MakeTable({{RtData, 0x0EAA0000, 0x102, Data},
                                {RtCode, Base - 2 * Page, 8, Data},
                                {RtData, 0x0FEF4000, 0x84, Data}});
  const auto Out = Split(Table, EFI_SUCCESS);

  // Seven entries: two copied whole, three regions, and the two remaining parts, which keep the
  // holder's type and attributes.
  const std::vector<Entry> Expected = {
      {RtData, 0x0EAA0000, 0x102, Data},  {RtCode, Base - 2 * Page, 2, Data},
      {RtCode, Base, 1, ReadOnlyData},    {RtCode, Base + Page, 2, Code},
      {RtCode, Base + 3 * Page, 1, Data}, {RtCode, Base + 4 * Page, 2, Data},
      {RtData, 0x0FEF4000, 0x84, Data}};
  EXPECT_EQ(EntriesOf(Out), Expected);
  // The header is copied from the input, with its entry count then built up anew; the unusual
  // Flags value shows that the copy took place.
  const auto* Header = reinterpret_cast<const EFI_MEMORY_ATTRIBUTES_TABLE*>(Out.data());
  EXPECT_EQ(Header->Version, 1u);
  EXPECT_EQ(Header->DescriptorSize, DescriptorSize);
  EXPECT_EQ(Header->Flags, 0x5Au);
  // What lies past the members we know is kept: the last entry's own, the pieces' holder's.
  EXPECT_EQ(Out[16 + 6 * DescriptorSize + sizeof(EFI_MEMORY_DESCRIPTOR)], 0xA2);
  // Output entry 3 is the image's code, cut from input entry 1, hence the tail 0xA1.
  EXPECT_EQ(Out[16 + 3 * DescriptorSize + sizeof(EFI_MEMORY_DESCRIPTOR)], 0xA1);
  // SplitTableSize allows for both outer parts, (3 + 3 + 1) descriptors, and here both exist, so
  // the buffer is filled exactly.
  EXPECT_EQ(Out.size(), 16 + Expected.size() * DescriptorSize);
}

TEST(TableSplit, AnImageFillingItsEntryLeavesNoEmptyPieces) {
  // The image starts and ends with its entry, so both outer parts are empty and are dropped. The
  // buffer has room for five descriptors, of which three are used.
  const auto Out = Split(MakeTable({{RtCode, Base, 4, Data}}), EFI_SUCCESS);
  const std::vector<Entry> Expected = {{RtCode, Base, 1, ReadOnlyData},
                                       {RtCode, Base + Page, 2, Code},
                                       {RtCode, Base + 3 * Page, 1, Data}};
  EXPECT_EQ(EntriesOf(Out), Expected);
}

TEST(TableSplit, FindsNoHolderAcrossTwoEntriesNorInRuntimeData) {
  // Together the two entries cover the image, but the first ends after two pages and the second
  // starts too late, so neither holds all of it.
  const auto Across = Split(
      MakeTable({{RtCode, Base, 2, Data}, {RtCode, Base + 2 * Page, 2, Data}}), EFI_NOT_FOUND);
  // Not even the header may be written, since the holder is looked for before anything is copied.
  EXPECT_EQ(Across, std::vector<UINT8>(Across.size(), 0xCC));
  // The range fits this entry exactly, so its type alone rules it out.
  const auto InData = Split(MakeTable({{RtData, Base, 4, Data}}), EFI_NOT_FOUND);
  EXPECT_EQ(InData, std::vector<UINT8>(InData.size(), 0xCC));
}

} // namespace
