// Setup and stimulus files.
#include "kernel/commands/setup_files.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kernel/commands/watch_records.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"
#include "kernel/scheduler/event_queue.h"
#include "kernel/services.h"
#include "kernel/values/simtype.h"

namespace {

// Lines are read in pieces of at most this many characters.
constexpr size_t kLineSize = 1024;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

const char* skip_blanks(const char* p) {
    while (*p && is_blank(*p)) ++p;
    return p;
}

// The word at p up to a blank, the end, or one of `stops`.
std::string word_at(const char*& p, const char* stops = "") {
    const char* start = p;
    while (*p && !is_blank(*p) && !std::strchr(stops, *p)) ++p;
    return std::string(start, p);
}

// A time text; one without a number counts as 0.
sim_time time_of(const char* text) {
    sim_time t = 0;
    parse_time(text, &t);
    return t;
}

enum StimulusError { NO_ERROR, MISSING_X, MISSING_VALUE, INVALID_BIT };

const char* stimulus_error_text(StimulusError e) {
    switch (e) {
    case MISSING_X: return "S0020 : Missing x in trace file";
    case MISSING_VALUE: return "S0021 : Missing signal value in trace file";
    case INVALID_BIT: return "S0022 : Invalid value for a bit type in trace file";
    default: return nullptr;
    }
}

// One stimulus line of a signal: its value scheduled as the file says.
void apply_stimulus(interface_t* node, const std::string& time, const std::string* period,
                    uint32_t value, StimulusError& error) {
    const signal_desc* d = node->desc;
    const char* period_text = period ? period->c_str() : nullptr;
    if (!(d->flags & SIG_ARRAY)) {
        if ((d->flags & SIG_KIND_MASK) == 3 && value > 1) {
            error = INVALID_BIT;
            value = 0;
        }
        schedule_stimulus(d, time.c_str(), period_text, value);
        return;
    }
    uint32_t n = 0;
    for (interface_t* c = node->children; c; c = c->next)
        if (c->desc && !(c->desc->flags & SIG_HEX)) ++n;
    const int32_t as_signed = static_cast<int32_t>(value);
    const uint32_t magnitude = as_signed < 0 ? 0u - value : value;
    if (n < 32 && (magnitude >> n) != 0) error = INVALID_BIT;
    uint32_t k = 0;
    for (interface_t* c = node->children; c; c = c->next) {
        if (!c->desc || (c->desc->flags & SIG_HEX)) continue;
        ++k;
        const uint32_t bit = n - k;
        schedule_stimulus(c->desc, time.c_str(), period_text, bit < 32 ? (value >> bit) & 1 : 0);
    }
}

void trace_list(interface_t* list) {
    for (interface_t* n = list; n; n = n->next) {
        if (n->kind == NODE_HIDDEN) continue;
        if (n->kind == NODE_BLOCK)
            trace_list(n->children);
        else if (n->desc)
            add_kwatch(n, 0);
    }
}

}  // namespace

void trace_all(interface_t* list) { trace_list(list); }

void schedule_stimulus(const signal_desc* d, const char* time, const char* period, uint32_t value) {
    transaction* t = new_transaction(4);
    t->flags = vx::TF_TRANSPORT;
    t->time = time_of(time);
    t->repeat = 0;
    if (period) {
        t->repeat = time_of(period);
        t->flags |= vx::TF_REPEAT;
    }
    t->time = time_sum(t->time, sim_now());
    auto* place = reinterpret_cast<uint8_t*>(d->value_place);
    const uint32_t size = simtype_size(d->type, place, 0);
    t->size = size;
    t->value = t->inline_data();
    if (size == 1)
        t->inline_data()[0] = static_cast<uint8_t>(value);
    else
        std::memcpy(t->inline_data(), &value, 4);
    t->target = place;
    t->flag_place = place + 2 * size;
    t->attribute_place = reinterpret_cast<uint8_t*>(d->attribute_place);
    t->second_signal = reinterpret_cast<uint8_t*>(d->second_signal);
    t->event_list = d->event_list;
    t->active_list = d->active_list;
    t->chain_prev = t->chain_next = nullptr;
    insert_transaction(t, nullptr);
}

void read_stimulus_file(const char* name, interface_t* node) {
    File f(search_open(name, "rt"));
    if (!f) {
        error_message("S0005 : Could not open trace file");
        return;
    }
    const bool real = (node->desc->flags & SIG_KIND_MASK) == 2;
    StimulusError error = NO_ERROR;
    uint32_t value = 0;
    char line[kLineSize];
    while (fgets(line, sizeof line, f.get())) {
        if (line[0] == ';') continue;
        const char* p = skip_blanks(line);
        if (!*p) continue;
        std::string time = word_at(p, "+");
        std::string period;
        bool repeat = false;
        p = skip_blanks(p);
        if (*p == '+') {
            repeat = true;
            p = skip_blanks(p + 1);
            period = word_at(p, "x");
            p = skip_blanks(p);
            if (*p != 'x') error = MISSING_X;
            if (*p) ++p;
        }
        p = skip_blanks(p);
        char* end = nullptr;
        if (real) {
            float v = std::strtof(p, &end);
            if (end != p) std::memcpy(&value, &v, 4);
        } else {
            long v = std::strtol(p, &end, 10);
            if (end != p) value = static_cast<uint32_t>(v);
        }
        if (end == p) error = MISSING_VALUE;
        apply_stimulus(node, time, repeat ? &period : nullptr, value, error);
    }
    if (const char* text = stimulus_error_text(error)) error_message(text);
}

void read_setup_file(const char* name, int skip_watches) {
    File f(search_open(name, "rb"));
    if (!f) {
        error_message("S0005 : Could not open startup file");
        return;
    }
    SetupState& setup = kernel().setup;
    char line[kLineSize];
    while (fgets(line, sizeof line, f.get())) {
        char* start = const_cast<char*>(skip_blanks(line));
        const char* p = start;
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            std::string time = word_at(p);
            p = skip_blanks(p);
            std::string command = word_at(p);
            if (command == "step")
                setup.step_duration = time_of(time.c_str());
            else if (command == "view")
                setup.view_width = static_cast<double>(time_of(time.c_str()));
            else
                error_message("S0023 : Unknown command in setup file");
            continue;
        }
        if (!*p || *p == '#') continue;
        if (*p == '~') {
            if (std::strncmp(p, "~dump", 5) == 0) {
                p = skip_blanks(p + 5);
                setup.dump_file = word_at(p);
            } else if (std::strncmp(p, "~traceall", 9) == 0) {
                trace_all(kernel().hierarchy.root);
            }
            continue;
        }
        int position = 0;
        interface_t* node = lookup_path(start, &position);
        if (!node) {
            error_message("S0024 : Invalid selected name");
            continue;
        }
        p = skip_blanks(start + position);
        if (!*p) {
            error_message("S0025 : Missing trace file name");
            continue;
        }
        std::string word = word_at(p);
        const bool watch = strcasecmp(word.c_str(), "watch") == 0;
        if (watch || strcasecmp(word.c_str(), "trace") == 0) {
            if (skip_watches) continue;
            interface_t* n = hex_signal_of(node);
            mark_browser_signal(n, watch ? 1 : 0);
            add_kwatch(n, watch ? 1 : 0);
            continue;
        }
        const uint32_t flags = node->desc->flags;
        if (!(flags & SIG_ARRAY) || (flags & SIG_KIND_MASK) == 3)
            read_stimulus_file(word.c_str(), node);
        else
            error_message("S0026 : Only vectors of bit type can use a vector trace file");
    }
}
