# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The driver's UEFI variables by the names and vendor GUIDs a shell or an operating system
sees them under: the clock's "EfiTime" and "RTCALARM", and "CapsuleUpdateData", whose
existence makes a reset take the capsule's course."""

RTC_VARIABLE_GUID = "9D0DA369-540B-46F8-85A0-2B5F2C301E15"
CAPSULE_VARIABLE_NAME = "CapsuleUpdateData"
CAPSULE_VARIABLE_GUID = "711C703F-C285-4B10-A3B0-36ECBD3C8BE2"
