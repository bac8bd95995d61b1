// Diagnostics: the printers of every analyzer message that refers to the
// source, and the display texts of tokens in syntax messages. Each message
// is one line on the analyzer's output: "<path>(<line>): Error <text>".
#pragma once

#include <string>
#include <string_view>

namespace tarn {

// Counts an error; prints "%s(%d): Error %s" with the scanner line, or
// "Error %s" while no source is open.
void print_error(std::string_view text);
// Counts an error; prints "%s(%d): Constraint %s" with the last-token line.
void print_constraint(std::string_view text);
// Counts a warning; prints "%s(%d): Warning %s" with the last-token line.
void print_warning(std::string_view text);

// Display text of a token in syntax messages: "a character" for a character
// literal, otherwise the token's text in brackets ("[;]", "[NAME]", "[end]").
std::string token_display(int token);
void print_token(int token);

// A plain line on the analyzer's output (no position, counts nothing).
void print_line(std::string_view text);
// A progress line ("Compiling ..."), flushed so that it shows at once
// (within a few hundredths of a second).
void print_progress(const std::string& line);

}  // namespace tarn
