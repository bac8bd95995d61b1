// A fresh core per test for the SDF reader, with helpers that parse SDF text
// and capture the second lines of syntax messages.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sdf/readsdf.h"
#include "tests/core/core_test_support.h"

namespace tarn::testing {

struct ParsedSdf {
    std::unique_ptr<sdf_delay_file> file;
    std::string messages;  // what the reader printed besides its errors
};

class SdfTest : public CoreTest {
protected:
    ParsedSdf parse(const std::string& text) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        ParsedSdf parsed;
        parsed.file = parse_sdf(text, out);
        std::fclose(out);
        parsed.messages.assign(buffer, size);
        std::free(buffer);
        return parsed;
    }
};

// One cell of type "c" at instance top/u1 around `body` (timing specs).
inline std::string sdf_with_cell(const std::string& body, const std::string& instance = "top/u1") {
    return "(DELAYFILE (SDFVERSION \"3.0\") (DIVIDER /)\n(CELL (CELLTYPE \"c\") (INSTANCE " +
           instance + ")\n" + body + "))\n";
}

}  // namespace tarn::testing
