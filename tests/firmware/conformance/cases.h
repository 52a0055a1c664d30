// SPDX-License-Identifier: BSD-2-Clause-Patent
// The groups of cases, run in this order by the conformance application's entry point. The
// time groups leave the clock set to dates of their own; the entry point puts the clock back
// at the end. The on-board check runs those that are safe on a board: no ResetSystem, nothing
// of the test platform (its window declaration, its timer).
#pragma once

void RunInstallationCases();
void RunWindowCases();
void RunTickCases();
void RunTimeCases();
void RunClockModeCases();
void RunWakeupCases();
void RunResetNotificationCases();
// The Reset Notification cases without ResetSystem: the instance, the statuses, the capacity.
void RunResetNotificationStatusCases();
void RunResetCases();
