// Setup and stimulus files.
#include "kernel/commands/setup_files.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

// Turns the lines of setup and stimulus files into kernel actions: settings in kernel().setup,
// watch and trace records, or transactions in the event queue. A setup line that names a signal
// and a file leads to read_stimulus_file, which resolves the node to a StimulusTarget, splits each
// line into time, optional period and value, and hands them to apply_stimulus. That spreads the
// value over the target's signals and calls queue_stimulus, which schedule_stimulus also uses
// directly. Mistakes in a setup line are reported at once, those inside a stimulus file once after
// its last line.
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Setup and stimulus files are read to their end, so only regular files
// count: a device or a pipe could block or feed lines for ever.
File open_regular(const char* name, const char* mode, const char* missing,
                  const char* not_regular) {
    File f(search_open(name, mode, paths::opened_files::regular_only));
    if (!f) {
        // The file is examined only after the open failed, to choose the message; a name that stat
        // cannot find counts as missing.
        struct stat info;
        const bool irregular = stat(name, &info) == 0 && !S_ISREG(info.st_mode);
        error_message(irregular ? not_regular : missing);
    }
    return f;
}

// Reads lines of any length, NUL bytes included, without their line ends.
class LineReader {
public:
    // The reader borrows the file, so the File that owns it has to outlive the reader.
    explicit LineReader(FILE* f) : file_(f) {}
    ~LineReader() { std::free(buffer_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line; null at the end of the file.
    char* next() {
        // getline reuses and grows one buffer, so a returned line, and any pointer into it, lasts
        // only until the next call. The line end is found through the length n, not strlen,
        // because an embedded NUL would hide it. A last line without a line end comes back whole,
        // and a read error ends the reading like the end of the file.
        ssize_t n = getline(&buffer_, &capacity_, file_);
        if (n < 0) return nullptr;
        if (n > 0 && buffer_[n - 1] == '\n') buffer_[n - 1] = 0;
        return buffer_;
    }

private:
    FILE* file_;
    char* buffer_ = nullptr;
    size_t capacity_ = 0;
};

// The cast matters: isspace is undefined for the negative values a plain char can have.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

const char* skip_blanks(const char* p) {
    while (*p && is_blank(*p)) ++p;
    return p;
}

// The word at p up to a blank, the end, or one of `stops`.
std::string word_at(const char*& p, const char* stops = "") {
    // p is moved to the character that ended the word, which is not consumed. With stops "+", the
    // text "10+5" gives "10" and leaves p at the '+', where the caller tests for it.
    const char* start = p;
    while (*p && !is_blank(*p) && !std::strchr(stops, *p)) ++p;
    return std::string(start, p);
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

// A signal value a stimulus line can give: a scalar of one byte or one
// word other than a time (a time is two words).
bool one_word_scalar(simtype* type) {
    const simtype* base = base_simtype(type);
    if (!base) return false;
    switch (base->kind) {
    case vx::TK_INTEGER:
    case vx::TK_REAL:
    case vx::TK_BIT:
    case vx::TK_BOOLEAN:
    case vx::TK_CHARACTER:
    case vx::TK_ENUM: break;
    default: return false;
    }
    const uint32_t size = simtype_size(type, nullptr, 0);
    return size == 1 || size == 4;
}

// The signals a stimulus file drives: the signal itself, or a vector's
// element nodes in offset order (the ".hex" node takes no part).
struct StimulusTarget {
    // Either this is set or the elements are used; apply_stimulus tests it first.
    const signal_desc* scalar = nullptr;
    std::vector<const signal_desc*> elements;
};

// The target of a stimulus file on `node`, or the message that refuses it.
const char* stimulus_target(const interface_t* node, StimulusTarget& target) {
    const signal_desc* d = node->desc;
    if (!d) return "S0024 : Invalid selected name";
    if (!(d->flags & SIG_ARRAY)) {
        if (!one_word_scalar(d->type))
            return "S0027 : Only enumeration, integer and real signals and vectors of bit type "
                   "can use a trace file";
        target.scalar = d;
        return nullptr;
    }
    constexpr const char* kBitVectorsOnly =
        "S0026 : Only vectors of bit type can use a vector trace file";
    if ((d->flags & SIG_KIND_MASK) != 3) return kBitVectorsOnly;
    for (const interface_t* c = node->children; c; c = c->next) {
        // Leaving these children out keeps the element count equal to the number of bits, which
        // the range check and the bit order in apply_stimulus rely on.
        if (!c->desc || (c->desc->flags & SIG_HEX)) continue;
        if (!one_word_scalar(c->desc->type)) return kBitVectorsOnly;
        target.elements.push_back(c->desc);
    }
    return nullptr;
}

// A time text; one without a number counts as 0.
sim_time time_of(const char* text) {
    sim_time t = 0;
    parse_time(text, &t);
    return t;
}

// Queues one value at `time` from now, again every `period` when it
// repeats.
void queue_stimulus(const signal_desc* d, sim_time time, const sim_time* period, uint32_t value) {
    auto* place = reinterpret_cast<uint8_t*>(d->value_place);
    const uint32_t size = simtype_size(d->type, place, 0);
    if (size != 1 && size != 4) return;  // refused before; the record holds one word
    // Four bytes of inline data hold both accepted sizes, so the value travels inside the record.
    transaction* t = new_transaction(4);
    t->flags = vx::TF_TRANSPORT;
    t->repeat = 0;
    if (period) {
        t->repeat = *period;
        t->flags |= vx::TF_REPEAT;
    }
    // File times are relative: a line with time 10, read when the simulation is at 100, takes
    // effect at 110.
    t->time = time_sum(time, sim_now());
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

// One stimulus line: its value scheduled on the target as the file says.
void apply_stimulus(const StimulusTarget& target, sim_time time, const sim_time* period,
                    uint32_t value, StimulusError& error) {
    if (target.scalar) {
        // A value out of range is noted and replaced by 0, so the line still drives the signal. A
        // negative number arrives here as a large unsigned one and is refused too.
        if ((target.scalar->flags & SIG_KIND_MASK) == 3 && value > 1) {
            error = INVALID_BIT;
            value = 0;
        }
        queue_stimulus(target.scalar, time, period, value);
        return;
    }
    const size_t n = target.elements.size();
    const int32_t as_signed = static_cast<int32_t>(value);
    // The range check works on the magnitude so that negative numbers can be given. With 4
    // elements, 15 and -8 pass, while 16 and -16 leave 1 after the shift and are errors; the low
    // bits are queued all the same. Negating as unsigned avoids overflow for the smallest integer,
    // and n < 32 keeps the shift defined.
    const uint32_t magnitude = as_signed < 0 ? 0u - value : value;
    if (n < 32 && (magnitude >> n) != 0) error = INVALID_BIT;
    // The first element takes the most significant bit: 10 on four elements queues 1, 0, 1, 0.
    // Elements that stand for bit 32 or higher get 0.
    for (size_t k = 1; k <= n; ++k) {
        const size_t bit = n - k;
        queue_stimulus(target.elements[k - 1], time, period, bit < 32 ? (value >> bit) & 1 : 0);
    }
}

void trace_list(interface_t* list) {
    for (interface_t* n = list; n; n = n->next) {
        // A hidden node is passed over together with everything below it.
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
    const sim_time repeat = period ? time_of(period) : 0;
    queue_stimulus(d, time_of(time), period ? &repeat : nullptr, value);
}

void read_stimulus_file(const char* name, interface_t* node) {
    StimulusTarget target;
    if (const char* refusal = stimulus_target(node, target)) {
        error_message(refusal);
        return;
    }
    File f = open_regular(name, "rt", "S0005 : Could not open trace file",
                          "S0005 : Trace file is not a regular file");
    if (!f) return;
    // The descriptor cannot be null here, since stimulus_target has refused such a node. For kind
    // 2 the value is read as a float and carried as its bit pattern.
    const bool real = (node->desc->flags & SIG_KIND_MASK) == 2;
    StimulusError error = NO_ERROR;
    // Declared outside the loop: a line without a readable value is an error but is still queued,
    // with the value of the line before it, or 0 at the start.
    uint32_t value = 0;
    LineReader lines(f.get());
    while (const char* line = lines.next()) {
        if (line[0] == ';') continue;
        const char* p = skip_blanks(line);
        if (!*p) continue;
        const sim_time time = time_of(word_at(p, "+").c_str());
        sim_time period = 0;
        bool repeat = false;
        p = skip_blanks(p);
        // For "0+20x1" the time is 0, the period 20 and the value 1; blanks may stand between the
        // parts. The test before the last step keeps p from passing the end of the line.
        if (*p == '+') {
            repeat = true;
            p = skip_blanks(p + 1);
            period = time_of(word_at(p, "x").c_str());
            p = skip_blanks(p);
            if (*p != 'x') error = MISSING_X;
            if (*p) ++p;
        }
        p = skip_blanks(p);
        char* end = nullptr;
        if (real) {
            float v = std::strtof(p, &end);
            // The bits are copied, not converted: 1.0 becomes 0x3F800000, the form in which a
            // four-byte real is stored.
            if (end != p) std::memcpy(&value, &v, 4);
        } else {
            long v = std::strtol(p, &end, 10);
            if (end != p) value = static_cast<uint32_t>(v);
        }
        if (end == p) error = MISSING_VALUE;
        apply_stimulus(target, time, repeat ? &period : nullptr, value, error);
    }
    // The error variable holds one code, so a file with several mistakes gives one message, for
    // the last one found.
    if (const char* text = stimulus_error_text(error)) error_message(text);
}

void read_setup_file(const char* name, int skip_watches) {
    File f = open_regular(name, "rb", "S0005 : Could not open startup file",
                          "S0005 : Startup file is not a regular file");
    if (!f) return;
    SetupState& setup = kernel().setup;
    LineReader lines(f.get());
    while (char* line = lines.next()) {
        // The line stays writable because lookup_path marks the end of the name in the text it is
        // given.
        char* start = const_cast<char*>(skip_blanks(line));
        const char* p = start;
        // A leading digit makes the line a setting with the time first, as in "100 step", so a
        // signal path that begins with a digit cannot be given.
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
        // These two words are compared without regard to case and come before file names, so a
        // stimulus file called just "watch" or "trace" cannot be reached by that name.
        const bool watch = strcasecmp(word.c_str(), "watch") == 0;
        if (watch || strcasecmp(word.c_str(), "trace") == 0) {
            if (skip_watches) continue;
            // The browser mark and the record must be made for the same node, so both use the one
            // hex_signal_of returns.
            interface_t* n = hex_signal_of(node);
            mark_browser_signal(n, watch ? 1 : 0);
            add_kwatch(n, watch ? 1 : 0);
            continue;
        }
        read_stimulus_file(word.c_str(), node);
    }
}
