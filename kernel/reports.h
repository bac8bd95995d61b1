// Reports and assertions of the design, run-time halts and VITAL messages.
#pragma once

#include <string>

// Severity 0 note to 3 failure; a failure halts the simulation.
void vital_report(int severity, const char* text);
// A run-time error of the design: the message, then the halted state.
void halt_with_message(const std::string& text);
