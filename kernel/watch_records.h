// Watch and trace records: signals whose values are shown or kept.
#pragma once

struct interface_t;

// Makes a watch (1) or trace (0) record for the signal; 1 when made.
int add_kwatch(interface_t* node, int watch);
void remove_kwatch(const char* name, int watch);
// Every record takes the current values (end of a time step).
void record_history();
// The records of the previous simulation start again (reload).
void restart_kwatches();
