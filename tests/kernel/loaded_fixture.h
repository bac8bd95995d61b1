// Loads a built .vx fixture the way the kernel's start-up does, without
// running its processes: the load records, the kernel records, the start
// lists and the linking of the hierarchy. Unloads when it goes.
#pragma once

#include <string>

#include "kernel/loader/hierarchy.h"
#include "kernel/kernel.h"
#include "kernel/loader/kernel_records.h"
#include "kernel/loader/loader.h"
#include "test_front_end.h"

inline std::string fixture_path(const std::string& name) {
    return std::string(ORV_FIXTURE_DIR) + "/" + name;
}

class LoadedFixture {
public:
    // Loads `path`; a fatal error leaves its message in fatal_text().
    explicit LoadedFixture(const std::string& path, bool link = true) {
        test_front_end().reset();
        try {
            load_bin(path.c_str());
            ExeStream& s = kernel().loader.stream;
            read_kernel_records(s);
            read_start_lists(
                s, [this](uint32_t entry, const uint32_t*) { starts_.push_back(entry); },
                [] { return false; });
            s.close();
            if (link) link_hierarchy(kernel().hierarchy.root);
            loaded_ = true;
        } catch (const FatalError& e) {
            fatal_ = e.what();
        }
    }
    ~LoadedFixture() { unload_bin(); }
    LoadedFixture(const LoadedFixture&) = delete;
    LoadedFixture& operator=(const LoadedFixture&) = delete;

    bool loaded() const { return loaded_; }
    const std::string& fatal_text() const { return fatal_; }
    const std::vector<uint32_t>& starts() const { return starts_; }
    uint8_t* image() const { return kernel().loader.image_base; }
    uint32_t word(uint32_t offset) const {
        uint32_t w;
        memcpy(&w, image() + offset, 4);
        return w;
    }

private:
    bool loaded_ = false;
    std::string fatal_;
    std::vector<uint32_t> starts_;
};
