// The shared cells of the statement rules: where the statement being
// analyzed stands (in a loop, a process, a subprogram body), what has been
// seen (a wait, a return), the label and postponed flag of the current
// statement, and the nesting depth that bounds recursion on bad input.
#pragma once

#include "core/name_table.h"

namespace tarn {

struct decl_node;

struct StatementState {
    int statement_label = id_anonymous;  // VHDL'93 label of the current statement
    bool wait_seen = false;              // a wait statement was analyzed
    bool in_loop = false;
    bool in_process = false;
    bool in_subprogram_body = false;
    decl_node* current_return_type = nullptr;  // none outside functions
    bool return_seen = false;
    bool postponed = false;  // the current concurrent statement
    int nesting = 0;         // statements and expressions entered
};

StatementState& statements();

// Statements and expressions nested deeper than this end the analysis with
// a fatal error instead of exhausting the stack.
constexpr int max_nesting = 1000;

// One level of statement or expression nesting for the lifetime of the guard.
class NestingLevel {
public:
    NestingLevel();
    ~NestingLevel() { --statements().nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// Saves a cell, sets it for the lifetime of the guard and restores it.
template <class T>
class ScopedSetting {
public:
    ScopedSetting(T& cell, T value) : cell_(cell), saved_(cell) { cell_ = value; }
    ~ScopedSetting() { cell_ = saved_; }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    T& cell_;
    T saved_;
};

}  // namespace tarn
