// SPDX-License-Identifier: BSD-2-Clause-Patent
// The SMM Base2 protocol, installed by a test that wants it. InSmm reports the configured
// InSmram value (its status can be made to fail through FaultInjection); GetSmstLocation
// answers EFI_UNSUPPORTED, since the simulation has no SMM services table.
#pragma once

#include "platform/uefi/smm_base2_protocol.h"

namespace sim {

class SmmBase2Protocol {
public:
  explicit SmmBase2Protocol(BOOLEAN InSmram);
  SmmBase2Protocol(const SmmBase2Protocol&) = delete;
  SmmBase2Protocol& operator=(const SmmBase2Protocol&) = delete;

  EFI_SMM_BASE2_PROTOCOL* Interface() { return &interface_; }
  BOOLEAN InSmram() const { return in_smram_; }

private:
  EFI_SMM_BASE2_PROTOCOL interface_;
  BOOLEAN in_smram_;
};

} // namespace sim
