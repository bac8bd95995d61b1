// Setup files: watch, trace and stimulus lines applied after initialisation.
#pragma once

// Applies the setup file; with `reload` its watch and trace lines are
// skipped.
void read_setup_file(const char* name, int reload);
