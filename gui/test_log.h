// For tests only: when ORVWIN_TEST_LOG names a file, every message box,
// status-field change, title change, TextIO line, progress dialog and
// stop position is appended to it as one line.
#pragma once

#include <string>

void test_log(const std::string& line);
