// Callbacks registered under text keys and called together.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class HookRegistry {
public:
    using Callback = std::function<void(const std::string&)>;
    static constexpr size_t kMaxKeys = 256;

    // The index of the key, registering it when new; none when the
    // registry is full.
    std::optional<size_t> register_caller(const std::string& key);
    // Adds a callback to the key; false when the key cannot be registered.
    bool add_hook(const std::string& key, Callback callback);
    // Calls the key's callbacks, newest first; an unknown index does nothing.
    void call_hooks(size_t index, const std::string& text) const;

private:
    struct Key {
        std::string name;
        std::vector<Callback> callbacks;  // oldest first
    };
    std::vector<Key> keys_;
};
