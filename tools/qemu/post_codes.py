# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The POST-code port that QEMU's debug console records, and the codes the driver writes there
at its reset decisions besides a reset type's own: the names and values of the driver's
platform/registers/post_codes.h (tests/firmware/header_mirrors_test.py holds them to it)."""

POST_CODE = 0x80
POST_CODE_POWER_OFF = 0x05
POST_CODE_CAPSULE_WARM_RESET = 0x53
POST_CODE_CAPSULE_SLEEP_READY = 0x75
