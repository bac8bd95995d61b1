/*
 * Reads the file name once, then opens, appends and closes per line.
 */
#include "gui/test_log.h"

#include <cstdlib>
#include <fstream>

void test_log(const std::string& line) {
    static const char* path = std::getenv("ORVWIN_TEST_LOG");
    if (!path || !*path) return;
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}
