// SPDX-License-Identifier: BSD-2-Clause-Patent
// The groups of cases, run in this order by the application's entry point. The time groups
// leave the clock set to dates of their own; the entry point puts the clock back at the end.
#pragma once

void RunInstallationCases();
void RunWindowCases();
void RunTickCases();
void RunTimeCases();
void RunClockModeCases();
void RunWakeupCases();
void RunResetNotificationCases();
void RunResetCases();
