// SPDX-License-Identifier: BSD-2-Clause-Patent
// The driver image as the simulated firmware loads it: all of the driver's writable data lies
// in one section, driver_data, whose load-time contents are kept so that every load starts
// from them, as a fresh load of the image from flash would.
#pragma once

namespace sim {

// Puts the driver's data back to its contents at load time.
void LoadDriverImage();

} // namespace sim
