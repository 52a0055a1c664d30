// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/protocol_database.h"

#include <algorithm>

#include "sim/firmware/guid.h"

namespace sim {

// Keeps the handles and the interfaces installed on them, and answers lookups by linear search. A
// handle given out is the address of a heap record; Find compares it with the live records and
// never dereferences the caller's value, so an unknown handle yields null. Most operations go
// through Find and then On. Interface pointers are stored as given and not owned.
EFI_HANDLE ProtocolDatabase::HandleOf(Handle* H) {
  return reinterpret_cast<EFI_HANDLE>(H);
}

// The records are held by unique_ptr, so a handle's address stays valid while the deque grows or
// shrinks around it.
EFI_HANDLE ProtocolDatabase::NewHandle() {
  handles_.push_back(std::make_unique<Handle>());
  return HandleOf(handles_.back().get());
}

ProtocolDatabase::Handle* ProtocolDatabase::Find(EFI_HANDLE Wanted) const {
  auto Found = std::ranges::find_if(
      handles_, [&](const std::unique_ptr<Handle>& H) { return HandleOf(H.get()) == Wanted; });
  return Found == handles_.end() ? nullptr : Found->get();
}

// The result points into the handle's vector, so installing or uninstalling on that handle can
// invalidate it; use it at once.
const ProtocolDatabase::Installed* ProtocolDatabase::On(const Handle& H, const EFI_GUID& Protocol) {
  auto Found = std::ranges::find_if(
      H.Protocols, [&](const Installed& I) { return SameGuid(I.Protocol, Protocol); });
  return Found == H.Protocols.end() ? nullptr : &*Found;
}

EFI_STATUS ProtocolDatabase::Install(EFI_HANDLE* HandlePointer, const EFI_GUID* Protocol,
                                     EFI_INTERFACE_TYPE Type, void* Interface) {
  // Rejected before a handle is created, so a failed call leaves the database unchanged.
  if (HandlePointer == nullptr || Protocol == nullptr || Type != EFI_NATIVE_INTERFACE) {
    return EFI_INVALID_PARAMETER;
  }
  Handle* Target = nullptr;
  if (*HandlePointer != nullptr) {
    Target = Find(*HandlePointer);
    // An unknown handle and a protocol already on the handle give the same status.
    if (Target == nullptr || On(*Target, *Protocol) != nullptr) {
      return EFI_INVALID_PARAMETER;
    }
  } else {
    *HandlePointer = NewHandle();
    // The record just made is the last one. It holds no protocols yet, so no duplicate check is
    // needed.
    Target = handles_.back().get();
  }
  Target->Protocols.push_back({*Protocol, Interface});
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Uninstall(EFI_HANDLE Target, const EFI_GUID& Protocol,
                                       void* Interface) {
  Handle* H = Find(Target);
  if (H == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto Found = std::ranges::find_if(H->Protocols, [&](const Installed& I) {
    // Both the GUID and the pointer must match: the right protocol with another interface gives
    // EFI_NOT_FOUND and stays installed.
    return SameGuid(I.Protocol, Protocol) && I.Interface == Interface;
  });
  if (Found == H->Protocols.end()) {
    return EFI_NOT_FOUND;
  }
  H->Protocols.erase(Found);
  if (H->Protocols.empty()) {
    // This destroys the record H points to, so H must not be dereferenced afterwards. The
    // remaining handles keep their order, on which Locate depends.
    std::erase_if(handles_, [&](const std::unique_ptr<Handle>& P) { return P.get() == H; });
  }
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Locate(const EFI_GUID* Protocol, void** Interface) const {
  if (Protocol == nullptr || Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (const std::unique_ptr<Handle>& H : handles_) {
    // Tests the installation record, not the interface, so a protocol installed with a null
    // interface is still found.
    if (const Installed* I = On(*H, *Protocol)) {
      *Interface = I->Interface;
      return EFI_SUCCESS;
    }
  }
  *Interface = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS ProtocolDatabase::Query(EFI_HANDLE Target, const EFI_GUID* Protocol,
                                   void** Interface) const {
  const Handle* H = Find(Target);
  if (H == nullptr || Protocol == nullptr || Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // From here the handle is known to be valid, so a missing protocol gives EFI_UNSUPPORTED and a
  // null *Interface. The argument failure above leaves *Interface as it was.
  const Installed* I = On(*H, *Protocol);
  *Interface = I != nullptr ? I->Interface : nullptr;
  return I != nullptr ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

std::vector<EFI_HANDLE> ProtocolDatabase::HandlesWith(const EFI_GUID& Protocol) const {
  std::vector<EFI_HANDLE> Found;
  for (const std::unique_ptr<Handle>& H : handles_) {
    if (On(*H, Protocol) != nullptr) {
      Found.push_back(HandleOf(H.get()));
    }
  }
  return Found;
}

std::optional<void*> ProtocolDatabase::InterfaceOn(EFI_HANDLE Target,
                                                   const EFI_GUID& Protocol) const {
  const Handle* H = Find(Target);
  const Installed* I = H != nullptr ? On(*H, Protocol) : nullptr;
  // The optional tells a protocol installed with a null interface, which gives a null pointer,
  // from one not installed, which gives an empty result.
  return I != nullptr ? std::optional<void*>(I->Interface) : std::nullopt;
}

} // namespace sim
