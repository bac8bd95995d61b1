// The table of the design's VHDL files, with std_input and std_output.
#pragma once

void init_vhdl_files();
// Closes every open file (at program exit).
void close_vhdl_files();
