// Breakpoints on source lines.
#pragma once

// Sets the breakpoints of the previous simulation again (reload).
void rearm_breakpoints();
