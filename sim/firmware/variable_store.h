// SPDX-License-Identifier: BSD-2-Clause-Patent
// The non-volatile variable store behind GetVariable and SetVariable. Tests seed and read it
// directly; chipset-sim keeps it in a file between runs.
//
// File format: UTF-8 text, one variable per line, blank lines and lines starting with '#'
// ignored:
//
//   <vendor GUID> <attributes, hex> <name> <data, hex bytes, or '-' when empty>
//   9D0DA369-540B-46F8-85A0-2B5F2C301E15 0x00000007 EfiTime d4fe00
//
// The name is written as printable ASCII; a space, a backslash or any other character is
// written as \uXXXX (its UTF-16 code unit in hex).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uefi/uefi_base.h"

namespace sim {

struct Variable {
  std::u16string Name;
  EFI_GUID VendorGuid;
  UINT32 Attributes;
  std::vector<UINT8> Data;
};

class VariableStore {
public:
  const Variable* Find(std::u16string_view Name, const EFI_GUID& VendorGuid) const;
  // Stores Entry, replacing a variable of the same name and GUID in place; no checks.
  void Put(Variable Entry);
  bool Erase(std::u16string_view Name, const EFI_GUID& VendorGuid);
  // In the order the variables were created, which GetNextVariableName follows.
  const std::vector<Variable>& All() const { return variables_; }
  void Clear() { variables_.clear(); }

  std::string Serialize() const;
  // Replaces the contents; throws std::runtime_error naming the line on a malformed one.
  void Parse(std::string_view Text);
  void Save(const std::filesystem::path& File) const;
  // A missing file is an empty store, as blank flash would be.
  void Load(const std::filesystem::path& File);

private:
  std::vector<Variable> variables_;
};

} // namespace sim
