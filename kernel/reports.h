// Reports and assertions of the design, run-time halts and VITAL messages.
#pragma once

// Severity 0 note to 3 failure; a failure halts the simulation.
void vital_report(int severity, const char* text);
