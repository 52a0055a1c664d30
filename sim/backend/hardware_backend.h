// The host build's backend of the hardware seam: every operation is an out-of-line call into
// the simulated machine (sim/machine/seam.cpp), which advances the virtual clock and records the
// trace.
#pragma once
