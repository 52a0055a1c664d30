// SPDX-License-Identifier: BSD-2-Clause-Patent
// A capsule update pending, as a platform's capsule service leaves it before it resets: the
// variable "CapsuleUpdateData" under the driver's name, GUID and attributes
// (reset/capsule_pending.h). The tests and chipset-sim (--capsule) share it, which is why it
// lives here and not in tests/support: the tool does not build on the tests.
#pragma once

#include "sim/harness/platform.h"

namespace sim {

void MakeCapsulePending(Platform& P);

} // namespace sim
