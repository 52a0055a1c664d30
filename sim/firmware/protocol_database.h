// SPDX-License-Identifier: BSD-2-Clause-Patent
// The handle database: handles, the protocol interfaces installed on them, and the lookups the
// driver uses.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uefi/uefi_boot_services.h"

namespace sim {

class ProtocolDatabase {
public:
  EFI_HANDLE NewHandle();

  // InstallProtocolInterface: a NULL *Handle gets a new handle; a protocol may be on a handle
  // only once.
  EFI_STATUS Install(EFI_HANDLE* Handle, const EFI_GUID* Protocol, EFI_INTERFACE_TYPE Type,
                     void* Interface);
  // Takes a protocol off a handle; a handle left without protocols ceases to exist.
  EFI_STATUS Uninstall(EFI_HANDLE Handle, const EFI_GUID& Protocol, void* Interface);
  // LocateProtocol: the interface on the first handle (in creation order) holding Protocol;
  // *Interface NULL when there is none.
  EFI_STATUS Locate(const EFI_GUID* Protocol, void** Interface) const;
  // HandleProtocol.
  EFI_STATUS Query(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface) const;

  // Test side.
  bool IsHandle(EFI_HANDLE Target) const { return Find(Target) != nullptr; }
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID& Protocol) const;
  // The interface Protocol has on Handle; empty when it is not installed there.
  std::optional<void*> InterfaceOn(EFI_HANDLE Handle, const EFI_GUID& Protocol) const;
  // Drops every handle and what is installed on it.
  void Clear() { handles_.clear(); }

private:
  struct Installed {
    EFI_GUID Protocol;
    void* Interface;
  };
  struct Handle {
    std::vector<Installed> Protocols;
  };

  // The one place where the database's own records become the handles it gives out.
  static EFI_HANDLE HandleOf(Handle* H);
  Handle* Find(EFI_HANDLE Handle) const;
  static const Installed* On(const Handle& H, const EFI_GUID& Protocol);

  std::deque<std::unique_ptr<Handle>> handles_;
};

} // namespace sim
