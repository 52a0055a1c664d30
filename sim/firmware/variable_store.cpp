// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/variable_store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sim/firmware/guid.h"

namespace sim {
namespace {

// A whole field as a hexadecimal number, with an optional 0x prefix.
bool ParseHex(std::string_view Text, unsigned long& Value) {
  if (Text.starts_with("0x") || Text.starts_with("0X")) {
    Text.remove_prefix(2);
  }
  // from_chars takes no 0x itself and stops at the first character that is not a hex digit, so
  // comparing End with the end of the text rejects "12g". A bare "0x" is empty by now and fails
  // too.
  auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 16);
  return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}

std::string EncodeName(std::u16string_view Name) {
  std::string Text;
  for (char16_t C : Name) {
    if (C > 0x20 && C < 0x7F && C != u'\\') {
      Text += static_cast<char>(C);
    } else {
      // Backslash, u, four digits and the terminator; a char16_t never needs more than four.
      char Escape[7];
      std::snprintf(Escape, sizeof Escape, "\\u%04X", static_cast<unsigned>(C));
      Text += Escape;
    }
  }
  return Text;
}

bool DecodeName(const std::string& Text, std::u16string& Name) {
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\\') {
      Name += static_cast<char16_t>(static_cast<unsigned char>(Text[I]));
      continue;
    }
    if (Text.compare(I, 2, "\\u") != 0 || I + 6 > Text.size()) {
      return false;
    }
    unsigned long Unit = 0;
    if (!ParseHex(std::string_view(Text).substr(I + 2, 4), Unit)) {
      return false;
    }
    Name += static_cast<char16_t>(Unit);
    // The loop's own increment adds the sixth character of the escape.
    I += 5;
  }
  return !Name.empty();
}

bool DecodeData(const std::string& Text, std::vector<UINT8>& Data) {
  // Empty data needs a visible mark, since an empty field would vanish when the line is split at
  // whitespace.
  if (Text == "-") {
    return true;
  }
  if (Text.size() % 2 != 0) {
    return false;
  }
  for (size_t I = 0; I < Text.size(); I += 2) {
    unsigned long Byte = 0;
    if (!ParseHex(std::string_view(Text).substr(I, 2), Byte)) {
      return false;
    }
    Data.push_back(static_cast<UINT8>(Byte));
  }
  return true;
}

} // namespace

// The result points into the vector, so a later Put, Erase, Clear, Parse or Load can leave it
// dangling.
const Variable* VariableStore::Find(std::u16string_view Name, const EFI_GUID& VendorGuid) const {
  auto Found = std::ranges::find_if(variables_, [&](const Variable& V) {
    return V.Name == Name && SameGuid(V.VendorGuid, VendorGuid);
  });
  return Found == variables_.end() ? nullptr : &*Found;
}

void VariableStore::Put(Variable Entry) {
  auto Existing = std::ranges::find_if(variables_, [&](const Variable& V) {
    return V.Name == Entry.Name && SameGuid(V.VendorGuid, Entry.VendorGuid);
  });
  if (Existing != variables_.end()) {
    *Existing = std::move(Entry);
  } else {
    variables_.push_back(std::move(Entry));
  }
}

bool VariableStore::Erase(std::u16string_view Name, const EFI_GUID& VendorGuid) {
  return std::erase_if(variables_, [&](const Variable& V) {
           return V.Name == Name && SameGuid(V.VendorGuid, VendorGuid);
         }) != 0;
}

std::string VariableStore::Serialize() const {
  std::string Text = "# simulated firmware variable store: GUID attributes name data\n";
  for (const Variable& V : variables_) {
    char Attributes[11];
    std::snprintf(Attributes, sizeof Attributes, "0x%08X", V.Attributes);
    Text += GuidText(V.VendorGuid) + " " + Attributes + " " + EncodeName(V.Name) + " ";
    if (V.Data.empty()) {
      Text += "-";
    }
    for (UINT8 Byte : V.Data) {
      char Hex[3];
      std::snprintf(Hex, sizeof Hex, "%02x", Byte);
      Text += Hex;
    }
    Text += "\n";
  }
  return Text;
}

void VariableStore::Parse(std::string_view Text) {
  // Filled aside and moved in at the end, so a malformed line leaves the current contents
  // untouched.
  std::vector<Variable> Parsed;
  std::istringstream Lines{std::string(Text)};
  std::string Line;
  // Comments and blank lines count too, so the number in the error matches the line in the file.
  for (int Number = 1; std::getline(Lines, Line); ++Number) {
    if (Line.empty() || Line[0] == '#') {
      continue;
    }
    std::istringstream Fields(Line);
    std::string Guid, Attributes, Name, Data, Extra;
    Variable V{};
    unsigned long Value = 0;
    // The conditions run left to right: the decoders see only fields that were read, and a fifth
    // field fails the line. The upper limit on Value matters where unsigned long has 64 bits.
    bool Valid = static_cast<bool>(Fields >> Guid >> Attributes >> Name >> Data) &&
                 !(Fields >> Extra) && ParseGuid(Guid, V.VendorGuid) &&
                 ParseHex(Attributes, Value) && Value <= 0xFFFFFFFFul && DecodeName(Name, V.Name) &&
                 DecodeData(Data, V.Data);
    V.Attributes = static_cast<UINT32>(Value);
    if (!Valid) {
      throw std::runtime_error("variable store line " + std::to_string(Number) +
                               " is malformed: " + Line);
    }
    Parsed.push_back(std::move(V));
  }
  variables_ = std::move(Parsed);
}

void VariableStore::Save(const std::filesystem::path& File) const {
  std::ofstream Out(File, std::ios::binary | std::ios::trunc);
  Out << Serialize();
  // Flushing pushes buffered text out, so a failed open, write or flush all show up in this one
  // test.
  if (!Out.flush()) {
    throw std::runtime_error("cannot write the variable store to " + File.string());
  }
}

void VariableStore::Load(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  if (!In) {
    if (std::filesystem::exists(File)) {
      throw std::runtime_error("cannot read the variable store " + File.string());
    }
    variables_.clear();
    return;
  }
  std::stringstream Text;
  // An empty file sets the fail bit on Text, but str() still returns an empty string and the store
  // ends up empty.
  Text << In.rdbuf();
  Parse(Text.str());
}

} // namespace sim
