// The instance that component binding is working on.
#pragma once

namespace tarn {

struct BindingState {
    int instance_label = 126;  // instance being bound or instantiated; 126: none
};

BindingState& binding();

}  // namespace tarn
