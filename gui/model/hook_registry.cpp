/*
 * Keeps text keys with their callbacks in one list that only grows at its end, so an index once
 * handed out keeps naming the same key.
 */
#include "gui/model/hook_registry.h"

#include <algorithm>

std::optional<size_t> HookRegistry::register_caller(const std::string& key) {
    auto found =
        std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.name == key; });
    if (found != keys_.end()) return static_cast<size_t>(found - keys_.begin());
    // Tested after the search, so a full registry still finds its 256 known keys and refuses only
    // a new one.
    if (keys_.size() >= kMaxKeys) return std::nullopt;
    keys_.push_back(Key{key, {}});
    return keys_.size() - 1;
}

bool HookRegistry::add_hook(const std::string& key, Callback callback) {
    std::optional<size_t> index = register_caller(key);
    if (!index) return false;
    keys_[*index].callbacks.push_back(std::move(callback));
    return true;
}

void HookRegistry::call_hooks(size_t index, const std::string& text) const {
    if (index >= keys_.size()) return;
    // A copy: a callback may add hooks.
    const auto callbacks = keys_[index].callbacks;
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) (*it)(text);
}
