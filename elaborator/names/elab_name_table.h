// The elaborator's variant of the core's name table (core/name_table.h): the same
// fixed ids below 500, other predefined texts, and no fixed texts for ids
// without an entry ("unknown").
#pragma once

#include <iterator>

#include "core/name_table.h"

namespace tarn::elab {

class ElabNameTable final : public NameTable {
public:
    void register_predefined_names() override;
    // Number of predefined entries (both kind bytes).
    static int predefined_count();

protected:
    const char* fixed_text(int id) const override;
};

}  // namespace tarn::elab
