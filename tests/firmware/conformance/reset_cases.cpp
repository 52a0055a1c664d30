// ResetSystem with a type past the defined ones runs the hooks (POST code 0x07, which the
// test harness reads at port 0x80) and returns to its caller.
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/firmware.h"
#include "tests/firmware/conformance/report.h"

void RunResetCases() {
  RuntimeServices->ResetSystem(static_cast<EFI_RESET_TYPE>(7), EFI_SUCCESS, 0, nullptr);
  Check("ResetSystem.type_7_returns", true);
}
