# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The chipset window's registers that the tests read back, by their offsets from the window's
base, and the bits the driver sets in them: the names and values of the driver's
platform/registers/chipset_window.h (tests/firmware/header_mirrors_test.py holds them to it)."""

WINDOW_SLEEP_CONFIG = 0x20B
WINDOW_SLEEP_CONFIG_CAPSULE = 0x01
WINDOW_WAKE_CONFIG = 0x2BE
WINDOW_WAKE_CONFIG_CAPSULE = 0x20
