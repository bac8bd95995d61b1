// State and time texts and signal values for the command layer.
#include "kernel/commands/signal_api.h"

#include <string>

#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/values/simtype.h"

namespace {

ApiState& api()
{
    return kernel().api;
}

const char* result(std::string text)
{
    api().text = std::move(text);
    return api().text.c_str();
}

}  // namespace

const char* state_text()
{
    if (!design_loaded())
        return "Simulator is not loaded";
    switch (kernel().state) {
    case 0: case 3: case 4: case 5:
        return "Simulator is busy";
    case STATE_HALTED:
    case STATE_COMPLETE:
        return "Simulation is complete";
    case STATE_DEFUNCT:
        return "Simulation is defunct";
    default:
        return "Unexpected error";
    }
}

int exact_time_unit(sim_time value, std::string& unit)
{
    int zeros = 0;
    if (value != 0)
        for (sim_time v = value; v % 10 == 0 && zeros < 15; v /= 10)
            ++zeros;
    static const char* const kUnits[6] = {"fs", "ps", "ns", "us", "ms", "sec"};
    int power = zeros / 3 * 3;
    unit = kUnits[power / 3];
    return power;
}

const char* exact_time_text(sim_time time)
{
    std::string unit;
    int power = exact_time_unit(time, unit);
    sim_time scaled = time;
    for (int i = 0; i < power; ++i)
        scaled /= 10;
    api().time_text = std::to_string(scaled) + " " + unit;
    return api().time_text.c_str();
}

interface_t* find_signal(const char* name)
{
    std::string copy = name;  // lookup_path marks the end of the name in its text
    int position = 0;
    return lookup_path(copy.data(), &position);
}

const char* signal_value_text(interface_t* node)
{
    if (!design_loaded()) {
        api_error(state_text());
        return result("");
    }
    if (!node || !node->desc) {
        api_error("Null signal descriptor");
        return result("");
    }
    const signal_desc* d = node->desc;
    uintptr_t place = d->value_place;
    if ((d->flags & SIG_ARRAY) && node->children && node->children->desc)
        place = node->children->desc->value_place;
    if (!d->type)
        return result("");
    std::string text = format_value_text(d->type, reinterpret_cast<const uint8_t*>(place),
                                         d->value_place == d->second_place);
    for (char& c : text)
        if (c == ',')
            c = ' ';
    return result(std::move(text));
}

const char* value_by_name(const char* name)
{
    interface_t* node = find_signal(name);
    if (!node)
        return result(std::string(name) + " not found");
    return signal_value_text(node);
}
