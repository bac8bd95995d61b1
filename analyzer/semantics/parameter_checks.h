// The checks of the actuals of a subprogram call against the formals of
// the subprogram the call resolved to: conversion functions and modes.
#pragma once

namespace tarn {

struct decl_node;
struct item_cell;

// Walks the formals with a positional cursor on the associations; stops
// after the first failing check, so a call reports at most one mode
// problem. True when nothing failed.
bool check_parameter_associations(item_cell* formals, item_cell* associations);
// True when the modes of `formal` and the association fit; reports
// otherwise.
bool check_association(decl_node* formal, decl_node* association);

}  // namespace tarn
