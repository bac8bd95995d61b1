// The signal-handle interface behind the Tcl commands.
#include "kernel/commands/signal_api.h"

#include <strings.h>
#include <tcl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "kernel/commands/watch_records.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/recovery.h"
#include "kernel/runtime.h"
#include "kernel/scheduler/processes.h"
#include "kernel/values/simtype.h"

namespace {

// Gives the Tcl commands their access to the loaded design: finding nodes, reading and scheduling
// values, watches, event callbacks, walking the blocks and converting vector texts. A node or
// callback reaches Tcl as a handle string, which get_handle_pointer checks against the live
// objects before its pointer is used. Names are looked up from the current block, which
// design_root_ready must bring up to date first. Most state lies in kernel().api: the last result
// text, the made root with the block stack, the node and callback sets and the refresh handlers.
// Failures are mostly reported through api_error, with an empty or null return.
ApiState& api() { return kernel().api; }

// The returned pointer lasts until the next call that stores a result, so a caller that needs two
// texts must copy the first. Taking the text by value allows an argument that points into the
// stored text itself.
const char* result(std::string text) {
    api().text = std::move(text);
    return api().text.c_str();
}

// The state text as an error; false when nothing is loaded.
bool loaded_or_report() {
    if (design_loaded()) return true;
    api_error(state_text());
    return false;
}

// A signal node with a descriptor, or the error "Null signal descriptor".
const signal_desc* signal_or_report(const interface_t* node) {
    if (!node || !node->desc) {
        api_error("Null signal descriptor");
        return nullptr;
    }
    return node->desc;
}

const uint8_t* value_place(const signal_desc* d) {
    return reinterpret_cast<const uint8_t*>(d->value_place);
}

int scalar_flag(const signal_desc* d) { return d->value_place == d->second_place; }

// The value text with its ',' shown as blanks.
const char* blanked(const char* text) {
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', ' ');
    return result(std::move(s));
}

// The last '.'-separated component of a node's name.
const char* last_component(const interface_t* n) {
    // Node names hold the whole dotted path: "top.u1.clk" gives "clk".
    const char* dot = std::strrchr(n->name, '.');
    return dot ? dot + 1 : n->name;
}

bool component_equals(const interface_t* n, const char* text, size_t len) {
    // The text is a slice of a longer path and does not end at len, so the lengths are compared
    // first; otherwise "clk" would also match "clk2".
    const char* c = last_component(n);
    return std::strlen(c) == len && strncasecmp(c, text, len) == 0;
}

interface_t* child_named(interface_t* block, const char* text, size_t len) {
    for (interface_t* c = block->children; c; c = c->next)
        if (component_equals(c, text, len)) return c;
    return nullptr;
}

// Makes the design root again when another hierarchy was loaded; false
// (after the state text as an error) when nothing is loaded.
bool design_root_ready() {
    if (!loaded_or_report()) return false;
    ApiState& a = api();
    const HierarchyState& h = kernel().hierarchy;
    // The generation is compared besides the pointer because a newly loaded hierarchy can lie at
    // the address of the old one.
    if (!a.root_made || a.root_for != h.root || a.root_generation != h.generation) {
        // The made root is a block above the top-level list, so that walking a path needs no
        // special case at the top. Its name is static storage, which must not be freed, and being
        // empty it makes block_path give "/".
        static char empty_name[] = "";
        a.root = interface_t{};
        a.root.name = empty_name;
        a.root.kind = NODE_BLOCK;
        a.root.children = h.root;
        a.root_for = h.root;
        a.root_generation = h.generation;
        a.root_made = true;
        // The stack points into the previous hierarchy, so it is dropped and the current block
        // goes back to the root.
        a.blocks.clear();
        a.current = &a.root;
    }
    return true;
}

// Every node of a list and below it.
void collect_nodes(const interface_t* list, std::unordered_set<const interface_t*>& out) {
    for (const interface_t* n = list; n; n = n->next) {
        out.insert(n);
        collect_nodes(n->children, out);
    }
}

// Tells whether a pointer taken from a handle is a node of the present hierarchy. The pointer is
// only compared, not followed, so any number is allowed. The set is built once for each hierarchy,
// and the made root is not in it.
bool live_node(const void* pointer) {
    ApiState& a = api();
    const HierarchyState& h = kernel().hierarchy;
    if (!a.nodes_made || a.nodes_for != h.root || a.nodes_generation != h.generation) {
        a.nodes.clear();
        collect_nodes(h.root, a.nodes);
        a.nodes_for = h.root;
        a.nodes_generation = h.generation;
        a.nodes_made = true;
    }
    return a.nodes.count(static_cast<const interface_t*>(pointer)) != 0;
}

bool live_callback(const void* pointer) {
    return api().callbacks.count(static_cast<const callback_t*>(pointer)) != 0;
}

// Evaluates a callback's script: its result read as a number, 0 after an
// error.  Every event callback's script runs through here.
int eval_callback_script(void* data) {
    auto* cb = static_cast<callback_t*>(data);
    // cb can still be read after the script, even when the script destroyed this callback:
    // free_callback puts off the delete while running is set. A result without a leading number
    // reads as 0.
    if (Tcl_EvalObjEx(cb->interp, cb->script, 0) != TCL_OK) return 0;
    return std::atoi(Tcl_GetStringResult(cb->interp));
}

// The body of a callback process: nonzero keeps it waiting for the next event.
int callback_handler(void* data) {
    auto* cb = static_cast<callback_t*>(data);
    cb->running = true;
    int keep = run_event_callback(eval_callback_script, cb);
    cb->running = false;
    // The script destroyed its own callback. Its process is already freed and its handle
    // withdrawn, so what remains is to delete the object, now that nothing on the stack uses it,
    // and to return 0 so that it does not wait again.
    if (cb->destroyed) {
        delete cb;
        return 0;
    }
    return keep;
}

void free_callback(callback_t* cb) {
    // Leaving the set comes first: from here on live_callback refuses the handle, so a second
    // destroy through it cannot reach the object.
    api().callbacks.erase(cb);
    free_callback_process(cb->process);
    if (cb->running)
        cb->destroyed = true;
    else
        delete cb;
}

// ---- vector texts

// The characters of the quoted elements of a vector text.
std::string vector_elements(const char* text) {
    std::string out;
    const char* p = text;
    for (;;) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        // Reading stops at the first thing that is not a quoted character, and the elements before
        // it are kept: "'1' '0' x" gives "10".
        if (*p != '\'' || !p[1]) break;
        out += p[1];
        p += 2;
        // The closing quote is skipped only if there is one, so a text cut off after the character
        // is not read past its end.
        if (*p) ++p;
    }
    return out;
}

// Decimal digit string times 2 plus a bit.
void double_plus(std::string& digits, int bit) {
    // Works from the last digit to the first, as by hand: "64" with bit 1 gives 9, then 12, which
    // leaves 2 and carries 1, so "129". The carry is at most 1, since 9 * 2 + 1 is 19. Digit
    // strings keep vectors wider than a machine word exact.
    int carry = bit;
    for (size_t i = digits.size(); i-- > 0;) {
        int d = (digits[i] - '0') * 2 + carry;
        digits[i] = char('0' + d % 10);
        carry = d / 10;
    }
    if (carry) digits.insert(digits.begin(), char('0' + carry));
}

// The bits (inverted when asked) as an unsigned decimal; "UNKNOWN" for an
// element that is not 0 or 1.
std::string bits_to_decimal(const std::string& bits, bool invert) {
    std::string digits = "0";
    // The first element is the most significant: "101" goes through 1 and 2 to 5.
    for (char c : bits) {
        if (c != '0' && c != '1') return "UNKNOWN";
        double_plus(digits, (c == '1') != invert ? 1 : 0);
    }
    return digits;
}

std::string add_one(std::string digits) {
    // Nines turn to zeros until another digit takes the carry: "199" becomes "200". When all are
    // nines the loop runs out and a 1 is put in front, so "99" becomes "100".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return digits;
        }
    }
    return "1" + digits;
}

std::string strip_zeros(std::string digits) {
    // "UNKNOWN" has no leading zero and passes through unchanged, which lets vec_to_uint call this
    // without a test.
    size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

const char* bits_vector(uint64_t bits, bool negative, int length) {
    std::string out;
    for (int i = length - 1; i >= 0; --i) {
        // Positions beyond the 64 bits repeat the sign, and also keep the shift in range. A length
        // shorter than the number drops its high bits: 5 in length 2 gives '0' '1'.
        int bit = i < 64 ? int((bits >> i) & 1) : (negative ? 1 : 0);
        if (!out.empty()) out += ' ';
        out += '\'';
        out += char('0' + bit);
        out += '\'';
    }
    return result(std::move(out));
}

uint32_t number_of(const char* text) {
    // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. Text without a number gives 0, and
    // only the low 32 bits are kept.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

// ---- handle types

bool type_prefix(const std::string& entry, const char* expected) {
    // Compares over the entry's length, so it is true when the entry is a prefix of the expected
    // type.
    return std::strncmp(entry.c_str(), expected, entry.size()) == 0;
}

bool equivalent_type(const char* expected, const char* type) {
    ApiState& a = api();
    // Registering only clears the flag; the sorting waits for the first lookup that needs it.
    if (!a.handle_types_sorted) {
        std::stable_sort(a.handle_types.begin(), a.handle_types.end(),
                         [](const HandleTypeEntry& x, const HandleTypeEntry& y) {
                             return x.expected < y.expected;
                         });
        a.handle_types_sorted = true;
    }
    for (const HandleTypeEntry& e : a.handle_types) {
        // Comparing the second character first is a cheap way to pass over most entries before the
        // full prefix test.
        if (e.expected.size() < 2 || e.expected[1] != expected[1] ||
            !type_prefix(e.expected, expected))
            continue;
        // What follows the prefix must be the same in both types. If an entry says "_a" accepts
        // "_b", then for expected "_a_p" the rest is "_p" and the type "_b_p" is accepted.
        const char* rest = expected + e.expected.size();
        for (const std::string& accepted : e.accepted) {
            if (accepted.size() >= 255) return false;
            if (accepted + rest == type) return true;
        }
    }
    return false;
}

}  // namespace

callback_t::callback_t(Tcl_Interp* interp_, const char* text)
    : interp(interp_), script(Tcl_NewStringObj(text, -1)) {
    // A new Tcl object has no references; this one keeps the script alive between events until the
    // destructor gives it back.
    Tcl_IncrRefCount(script);
}

callback_t::~callback_t() { Tcl_DecrRefCount(script); }

// ---- state and time

const char* state_text() {
    if (!design_loaded()) return "Simulator is not loaded";
    switch (kernel().state) {
    // These four states are the ones api_stop accepts as running, so the two lists have to agree.
    // The ready state has no text of its own, as the callers here ask only after refusing a
    // request.
    case 0:
    case 3:
    case 4:
    case 5: return "Simulator is busy";
    case STATE_HALTED:
    case STATE_COMPLETE: return "Simulation is complete";
    case STATE_DEFUNCT: return "Simulation is defunct";
    default: return "Unexpected error";
    }
}

int exact_time_unit(sim_time value, std::string& unit) {
    int zeros = 0;
    // Zero is left out because it divides by 10 without end and would come out as seconds; it is
    // shown in "fs". The limit of 15 keeps the index within the six units.
    if (value != 0)
        for (sim_time v = value; v % 10 == 0 && zeros < 15; v /= 10) ++zeros;
    static const char* const kUnits[6] = {"fs", "ps", "ns", "us", "ms", "sec"};
    // Rounds down to a multiple of three so that the division is exact: 1500000 has five zeros,
    // which gives power 3 and the text "1500 ps".
    int power = zeros / 3 * 3;
    unit = kUnits[power / 3];
    return power;
}

const char* exact_time_text(sim_time time) {
    std::string unit;
    int power = exact_time_unit(time, unit);
    sim_time scaled = time;
    for (int i = 0; i < power; ++i) scaled /= 10;
    // Kept apart from the general result text, so a time text survives later calls of result().
    api().time_text = std::to_string(scaled) + " " + unit;
    return api().time_text.c_str();
}

const char* current_time_text() {
    if (!loaded_or_report()) return "";
    return exact_time_text(sim_now());
}

const char* run_for_text(const char* duration) {
    if (!design_loaded() || kernel().state != STATE_READY) {
        api_error(state_text());
        return "";
    }
    sim_time d = 0;
    parse_time(duration, &d);
    api_run_for(&d);
    // The text is the time reached after the run, not the duration asked for.
    return exact_time_text(sim_now());
}

// ---- nodes by name

interface_t* find_block_node(const char* path, int* count) {
    if (count) *count = 0;
    if (!path || !*path || !design_root_ready()) return nullptr;
    ApiState& a = api();
    interface_t* block = a.current;
    const char* p = path;
    if (*p == '/') {
        block = &a.root;
        ++p;
    }
    interface_t* found = nullptr;
    for (;;) {
        const char* end = std::strchr(p, '/');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        // Each step goes one level down, so a block without children ends the search however much
        // of the path is left.
        if (!block->children) return nullptr;
        found = child_named(block, p, len);
        if (!found) return nullptr;
        // This was the last component. A '/' after it asks for something that can be entered, so a
        // node without children is then refused.
        if (!end || !end[1]) {
            if (end && !found->children) return nullptr;
            // The count is the number of characters used, with a trailing '/' included: "/u1/clk"
            // gives 7 and "/u1/" gives 4.
            if (count) *count = int(p + len - path) + (end ? 1 : 0);
            return found;
        }
        if (!found->children) return nullptr;
        block = found;
        p = end + 1;
    }
}

interface_t* find_signal(const char* name) {
    if (!design_loaded()) return nullptr;
    int count = 0;
    // A path from the current block is tried first, so it wins over a name that lookup_path would
    // find from the top.
    if (interface_t* n = find_block_node(name, &count)) return n;
    std::string copy = name;  // lookup_path marks the end of the name in its text
    int position = 0;
    return lookup_path(copy.data(), &position);
}

interface_t* api_lookup_signal(const char* name) {
    interface_t* n = find_signal(name);
    if (!n) api_error("Signal not found");
    return n;
}

// ---- values

const char* signal_value_text(interface_t* node) {
    if (!loaded_or_report()) return result("");
    const signal_desc* d = signal_or_report(node);
    // A descriptor without a type gives an empty text and no error.
    if (!d || !d->type) return result("");
    return blanked(format_value_text(d->type, value_place(d), scalar_flag(d)));
}

const char* signal_element_text(interface_t* node, int index) {
    if (!loaded_or_report()) return result("");
    const signal_desc* d = signal_or_report(node);
    if (!d || !d->type) return result("");
    return blanked(element_text(d->type, value_place(d), scalar_flag(d), index));
}

void schedule_signal_text(interface_t* node, const char* text) {
    if (!loaded_or_report()) return;
    const signal_desc* d = signal_or_report(node);
    if (!d || !d->type) return;
    const simtype* base = base_simtype(d->type);
    if (!base || base->kind == vx::TK_STRING || base->kind == vx::TK_ACCESS ||
        base->kind == vx::TK_FILE) {
        api_error("Cannot schedule a value of this type");
        return;
    }
    const sim_time zero = 0;
    // The rest of the assignment's arguments go through the image header, since
    // text_schedule_value is passed just the text, the descriptor and the value place. They have
    // to be written before it runs; the zero delay is 8 bytes, the others are 32-bit words, so the
    // addresses must fit in those.
    std::memcpy(image_header() + vx::ARG_DELAY, &zero, 8);
    set_header_word(vx::ARG_ATTRIBUTE_PLACE, static_cast<uint32_t>(d->attribute_place));
    set_header_word(vx::ARG_SECOND_SIGNAL, static_cast<uint32_t>(d->second_signal));
    set_header_word(vx::ARG_EVENT_LIST,
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d->event_list)));
    set_header_word(vx::ARG_ACTIVE_LIST,
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d->active_list)));
    run_recoverable(
        [&] { text_schedule_value(text, node->desc, const_cast<uint8_t*>(value_place(d)), 1); });
}

const char* value_by_name(const char* name) {
    interface_t* node = find_signal(name);
    // With nothing loaded the null node is passed on, so that signal_value_text reports the state
    // instead of a misleading "not found". Here "not found" is returned as the value text, while
    // schedule_by_name raises it as an error.
    if (!node && design_loaded()) return result(std::string(name) + " not found");
    return signal_value_text(node);
}

const char* subvalue_by_name(const char* name, int index) {
    interface_t* node = find_signal(name);
    if (!node && design_loaded()) return result(std::string(name) + " not found");
    return signal_element_text(node, index);
}

void schedule_by_name(const char* name, const char* text) {
    interface_t* node = find_signal(name);
    if (!node && design_loaded()) {
        api_error((std::string(name) + " not found").c_str());
        return;
    }
    schedule_signal_text(node, text);
}

// ---- watches and traces

void watch_trace_node(interface_t* node, int watch, int on) {
    if (!loaded_or_report() || !signal_or_report(node)) return;
    set_watch_trace(node, watch, on);
}

void watch_trace_by_name(const char* name, int watch, int on) {
    interface_t* node = find_signal(name);
    if (!node && design_loaded()) {
        api_error((std::string(name) + " not found").c_str());
        return;
    }
    // A null node gets here only when nothing is loaded, and watch_trace_node then reports that;
    // hex_signal_of is spared the null.
    watch_trace_node(node ? hex_signal_of(node) : node, watch, on);
}

// ---- event callbacks

callback_t* create_event_callback(Tcl_Interp* interp, interface_t* node, const char* script) {
    const uint32_t state = kernel().state;
    // A halted or complete simulation also accepts callbacks; only the busy, defunct and unlisted
    // states are refused.
    if (!design_loaded() ||
        (state != STATE_READY && state != STATE_HALTED && state != STATE_COMPLETE)) {
        api_error(state_text());
        return nullptr;
    }
    const signal_desc* d = signal_or_report(node);
    if (!d) return nullptr;
    auto* cb = new callback_t(interp, script);
    // With the end of time as its limit, the process waits for an event on the signal and not for
    // a timeout.
    const sim_time never = kEndOfTime;
    cb->process = new_callback_process(callback_handler, cb, &never, value_place(d));
    // Membership in this set is what makes the callback's handle valid, so it has to be entered
    // before the handle is used.
    api().callbacks.insert(cb);
    return cb;
}

void destroy_event_callback(callback_t* cb) {
    if (!cb) {
        api_error("Null callback descriptor");
        return;
    }
    free_callback(cb);
}

// ---- design blocks

std::string list_children() {
    if (!design_root_ready()) return "";
    std::string out;
    for (const interface_t* c = api().current->children; c; c = c->next) {
        if (!*c->name) continue;
        if (!out.empty()) out += '\n';
        out += last_component(c);
        // The suffix tells what can be entered: "/" for a block with children, "+" for another
        // node with children, nothing for a leaf.
        if (c->children) out += c->kind == NODE_BLOCK ? "/" : "+";
    }
    return out;
}

std::string list_blocks() {
    if (!design_root_ready()) return "";
    std::string out;
    for (const interface_t* c = api().current->children; c; c = c->next) {
        if (!*c->name || c->kind != NODE_BLOCK || !c->children) continue;
        if (!out.empty()) out += '\n';
        out += last_component(c);
        out += '/';
    }
    return out;
}

const char* block_path() {
    if (!design_root_ready()) return result("");
    std::string path = "/";
    // The current node's name is already the full path, so the stack is not needed here: "top.u1"
    // becomes "/top/u1".
    path += api().current->name;
    std::replace(path.begin(), path.end(), '.', '/');
    return result(std::move(path));
}

const char* change_block(const char* path) {
    if (!design_root_ready()) return result("");
    ApiState& a = api();
    // Position and stack are saved together because the walk below changes both as it goes and a
    // later component may fail.
    interface_t* saved = a.current;
    std::vector<interface_t*> saved_blocks = a.blocks;
    const char* p = path;
    if (*p == '/') {
        a.blocks.clear();
        a.current = &a.root;
        ++p;
    }
    for (;;) {
        const char* end = std::strchr(p, '/');
        const size_t len = end ? size_t(end - p) : std::strlen(p);
        // An empty component ends the walk, so a trailing '/' does no harm, and an empty path just
        // returns the present position.
        if (len == 0) break;
        std::string component(p, len);
        if (component == "..") {
            // The stack holds the blocks entered below the root, with the current one last; ".."
            // at the root stays there.
            if (!a.blocks.empty()) a.blocks.pop_back();
            a.current = a.blocks.empty() ? &a.root : a.blocks.back();
        } else if (component != ".") {
            interface_t* found = a.current->children ? child_named(a.current, p, len) : nullptr;
            const char* error = !found             ? "invalid path (at %s)"
                                : !found->children ? "%s is not a block or array"
                                                   : nullptr;
            // A bad component undoes the whole move, including the parts that succeeded. The
            // message is returned in place of the path, not raised through api_error.
            if (error) {
                a.current = saved;
                a.blocks = std::move(saved_blocks);
                std::string text = error;
                text.replace(text.find("%s"), 2, component);
                return result(std::move(text));
            }
            a.blocks.push_back(found);
            a.current = found;
        }
        if (!end) break;
        p = end + 1;
    }
    return block_path();
}

// ---- refresh handlers and stopping

void add_refresh_handler(const char* script) { api().refresh_handlers.emplace_back(script); }

void run_refresh_handlers(Tcl_Interp* interp) {
    if (!interp) return;
    // A handler may insert handlers: run those present when the run ended.
    const std::vector<std::string> handlers = api().refresh_handlers;
    // The handler added last runs first. A handler that fails does not keep the others from
    // running.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) Tcl_Eval(interp, it->c_str());
    // Clears what the handlers left, so that it does not show up as the result of the command that
    // ran them.
    Tcl_ResetResult(interp);
}

void api_stop() {
    const uint32_t state = kernel().state;
    if (design_loaded() && (state == 0 || state == 3 || state == 4 || state == 5))
        kernel().cycle.stop_request = true;
    else
        api_error("Simulator is not running");
}

// ---- names

const char* signal_name_of(interface_t* node) { return result(node ? node->name : ""); }

const char* set_signal_name(interface_t* node, const char* name) {
    if (!node) return result(name);
    char* copy = sim_strdup(name);
    if (!copy)  // sim_alloc gives null for size 0 only
        return result("");
    // The old name is released with free, so a node's name has to be heap memory. The made root's
    // static name would break this, but no handle can lead to that node because live_node does not
    // know it.
    std::free(node->name);
    node->name = copy;
    return result(name);
}

// ---- vector texts

const char* vec_to_str(const char* text) { return result(vector_elements(text)); }

const char* str_to_vec(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p != text) out += ' ';
        out += '\'';
        out += *p;
        out += '\'';
    }
    return result(std::move(out));
}

const char* uint_to_vec(const char* number, int length) {
    return bits_vector(number_of(number), false, length);
}

const char* int_to_vec(const char* number, int length) {
    if (*number != '-') return bits_vector(number_of(number), false, length);
    const uint32_t magnitude = number_of(number + 1);
    // Two's complement of the magnitude in 64 bits: for "-3" in length 4, ~(3 - 1) ends in 1101,
    // so the text is '1' '1' '0' '1'. For "-0" the subtraction wraps round and the inversion gives
    // 0 again, which is why the sign is taken from the magnitude and not from the '-'.
    const uint64_t bits = ~(uint64_t(magnitude) - 1);
    return bits_vector(bits, magnitude != 0, length);
}

const char* vec_to_uint(const char* text) {
    return result(strip_zeros(bits_to_decimal(vector_elements(text), false)));
}

const char* vec_to_int(const char* text) {
    const std::string bits = vector_elements(text);
    // A leading '1' is the sign. Everything else is read as unsigned, which gives "0" for an empty
    // vector and "UNKNOWN" when the first element is neither 0 nor 1.
    if (bits.empty() || bits[0] != '1') return vec_to_uint(text);
    // Negative values are inverted and increased by one: "1101" becomes 0010, which is 2, then 3,
    // so "-3". This works for any width.
    std::string digits = bits_to_decimal(bits, true);
    // Has to come before add_one, which would treat the letters as digits.
    if (digits == "UNKNOWN") return result(std::move(digits));
    return result("-" + strip_zeros(add_one(digits)));
}

// ---- handles

std::string make_handle_string(const void* pointer, const char* type) {
    if (!pointer) return "NULL";
    // Two hex digits for each byte of a pointer, and the closing NUL.
    char hex[2 * sizeof(void*) + 1];
    std::snprintf(hex, sizeof hex, "%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer)));
    // For address 0x1a30 and type "_p_x" the handle is "_1a30_p_x". The type must not begin with a
    // digit or a letter from a to f, or get_handle_pointer would read that as part of the address.
    return std::string("_") + hex + type;
}

bool get_handle_pointer(const char* text, const char* expected, void** pointer,
                        std::string* rejected) {
    *pointer = nullptr;
    if (text[0] != '_') {
        // "NULL" is a valid handle for any type and gives a null pointer with success, so the
        // callers have to deal with null themselves.
        if (std::strcmp(text, "NULL") == 0) return true;
        *rejected = text;
        return false;
    }
    const char* p = text + 1;
    uintptr_t address = 0;
    bool overflow = false;
    for (; (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'); ++p) {
        // If the top four bits are in use, the next shift would lose them and could turn the
        // number into a live address. Reading goes on all the same, so that p ends at the type.
        if (address >> (8 * sizeof address - 4)) overflow = true;
        address = (address << 4) | uintptr_t(*p <= '9' ? *p - '0' : *p - 'a' + 10);
    }
    // A null expected type skips this check. On a mismatch only the type part is given back as
    // rejected, in the other failures the whole text.
    if (expected && std::strcmp(p, expected) != 0 && !equivalent_type(expected, p)) {
        *rejected = p;
        return false;
    }
    void* candidate = reinterpret_cast<void*>(address);
    const bool callback = expected && std::strcmp(expected, kCallbackHandle) == 0;
    // The expected type chooses the set: callbacks have their own, and everything else, a null
    // type included, must be a node of the present hierarchy. A handle kept from an earlier design
    // normally fails here.
    const bool live = !overflow && (callback ? live_callback(candidate) : live_node(candidate));
    if (!live) {
        *rejected = text;
        return false;
    }
    *pointer = candidate;
    return true;
}

void register_handle_type(const char* expected, const char* accepted) {
    ApiState& a = api();
    a.handle_types_sorted = false;
    for (HandleTypeEntry& e : a.handle_types) {
        // One entry for each expected type collects all the types it accepts, in the order they
        // were registered.
        if (e.expected == expected) {
            e.accepted.emplace_back(accepted);
            return;
        }
    }
    a.handle_types.push_back(HandleTypeEntry{expected, {accepted}});
}
