// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/harness/capsule_pending_setup.h"

#include "reset/capsule_pending.h"

namespace sim {

void MakeCapsulePending(Platform& P) {
  P.firmware.Variables().Put(
      {CapsuleVariableName, CapsuleVariableGuid, CAPSULE_VARIABLE_ATTRIBUTES, {0x01}});
}

} // namespace sim
