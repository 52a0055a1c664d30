// SPDX-License-Identifier: BSD-2-Clause-Patent
// The host build's backend of the hardware seam: every operation is an out-of-line call into
// the simulated machine (hardware_backend.cpp beside it), which advances the virtual clock and
// records the trace.
#pragma once
