// Scheduling of the thread that plays the far end of a line: a logger or another device on the other side of a port.
#pragma once

// Such a device is a machine of its own, whose pace no load on the test machine slows: the calling thread is
// scheduled ahead of the machine's ordinary threads (real-time, at the lowest priority) where the system allows it
// (root, or a real-time limit), and stays as it was elsewhere, which the first refusal in the process tells on
// standard error with its reason. Call it on the thread that serves the line.
void ScheduleAheadOfOrdinaryThreads();
