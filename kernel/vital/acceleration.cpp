// VITAL acceleration libraries: opening the library, the time tree of its
// gates, pin changes with their delays, and the runs up to the kernel's
// next event.
#include "kernel/vital/acceleration.h"

#include <cstdlib>
#include <string>

#include "kernel/foreign/foreign_calls.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/kernel_entries.h"
#include "kernel/reports.h"
#include "kernel/runtime.h"
#include "kernel/scheduler/processes.h"
#include "kernel/scheduler/signals.h"
#include "kernel/scheduler/sim_cycle.h"
#include "kernel/values/kernel_strings.h"

// Runs the gates of an acceleration library in 32-bit library time up to the kernel's next event.
// A binary tree keyed by time holds the gates due, with current at its earliest node; a pin holds
// one scheduled change, and later ones wait in a time-ordered queue. ax_run moves the earliest
// gates to the evaluation list, evaluates them and passes changed outputs to target pins or, as
// transactions, to VHDL signals. init_ax_sim must come first, and again after ax_reset.
static_assert(sizeof(ax_pin) == 16 && sizeof(ax_gate) == 40, "the layouts the libraries share");

namespace {

AxLibraryState& ax() { return kernel().acceleration; }

[[noreturn]] void broken_init() { fatal_error("S0001 : Internal error: init_ax_sim"); }

ax_pin* input_pin(ax_gate* g, uint32_t i) { return &g->pins[g->outputs + i]; }

// The fanout entry of output pin p: its count of words, then the pairs.
const uint32_t* fanout_of(const ax_gate* g, uint32_t p) {
    // The table starts right behind the record and its entries differ in length. With a count of 4
    // for output 0, the entry of output 1 starts at word 5.
    const auto* at = reinterpret_cast<const uint32_t*>(g + 1);
    for (uint32_t k = 0; k < p; ++k) at += 1 + at[0];
    return at;
}

template <class F>
void for_each_target(const ax_gate* g, uint32_t p, F f) {
    const uint32_t* entry = fanout_of(g, p);
    for (uint32_t k = 0; k + 1 < entry[0]; k += 2)
        f(reinterpret_cast<ax_gate*>(static_cast<uintptr_t>(entry[1 + k])), entry[2 + k]);
}

// The head is a record too, so a listed gate has a non-null previous. reschedule and take_off_list
// rely on this.
void push_front(ax_gate* head, ax_gate* g) {
    g->next = head->next;
    g->previous = head;
    if (head->next) head->next->previous = g;
    head->next = g;
}

void take_off_list(ax_gate* g) {
    if (g->previous) {
        g->previous->next = g->next;
        if (g->next) g->next->previous = g->previous;
    }
    g->previous = g->next = nullptr;
}

ax_time_node* new_node(uint32_t t, ax_gate* g) {
    AxLibraryState& a = ax();
    ax_time_node* n = a.nodes.take();
    n->time = t;
    n->head = a.heads.take();
    push_front(n->head, g);
    return n;
}

void schedule_gate(ax_gate* g, uint32_t t) {
    AxLibraryState& a = ax();
    g->scheduled_time = t;
    // current is the leftmost node and has no left child, so an earlier time is hung there without
    // a search. With times 10 and 5 in the tree, t = 3 becomes the new current, while t = 7 is
    // searched from the root.
    if (!a.root || t < a.current->time) {
        ax_time_node* n = new_node(t, g);
        if (!a.root) {
            a.root = n;
        } else {
            a.current->left = n;
            n->parent = a.current;
        }
        a.current = n;
        return;
    }
    for (ax_time_node* n = a.root;;) {
        if (t == n->time) {
            push_front(n->head, g);
            return;
        }
        ax_time_node*& child = t < n->time ? n->left : n->right;
        if (!child) {
            child = new_node(t, g);
            child->parent = n;
            return;
        }
        n = child;
    }
}

// Schedules the gate at t when it is on no list, or earlier when t is.
void reschedule(ax_gate* g, uint32_t t) {
    if (!g->previous) {
        schedule_gate(g, t);
    } else if (t < g->scheduled_time) {
        take_off_list(g);
        schedule_gate(g, t);
    }
}

void queue_waiting(uint32_t t, uint8_t value, ax_pin* pin, ax_gate* g) {
    AxLibraryState& a = ax();
    ax_waiting* e = a.waits.take();
    e->time = t;
    e->value = value;
    e->pin = pin;
    e->gate = g;
    ax_waiting** at = &a.waiting;
    while (*at && (*at)->time <= t) at = &(*at)->next;
    e->next = *at;
    *at = e;
}

// The time of a change of `source` at input i of `target`.
uint32_t change_time(const ax_pin* source, ax_gate* target, uint32_t i) {
    const uint32_t* pair = target->delays + 2 * i;
    uint32_t delay;
    // The low two bits treat 'H' as '1' and 'L' as '0'. Other values use the delay for leaving the
    // target pin's present level, or the smaller one if that is neither. With delays 5 and 3 and a
    // source change at 100, a '1' arrives at 105, and an 'X' at 103 if the pin is '1'.
    switch (source->value & 3) {
    case 3: delay = pair[0]; break;
    case 2: delay = pair[1]; break;
    default:
        switch (input_pin(target, i)->value & 3) {
        case 2: delay = pair[0]; break;
        case 3: delay = pair[1]; break;
        default: delay = pair[0] < pair[1] ? pair[0] : pair[1];
        }
    }
    return delay + source->changed_time;
}

void change_pin(const ax_pin* source, ax_gate* target, uint32_t i, bool queue_later) {
    const uint32_t t = change_time(source, target, i);
    ax_pin* pin = input_pin(target, i);
    // A pin without a scheduled change has AX_NO_TIME, which no t exceeds, so it takes the change
    // directly. If it holds a change for 40, one for 55 waits and one for 30 replaces it. At
    // library time 0, without queue_later, a later change replaces it too.
    if (t > pin->scheduled_time && (queue_later || ax().now != 0)) {
        queue_waiting(t, source->value, pin, target);
        return;
    }
    pin->scheduled_value = source->value;
    pin->scheduled_time = t;
    reschedule(target, t);
}

void propagate_output(ax_gate* g, uint32_t p) {
    AxLibraryState& a = ax();
    const ax_pin* pin = &g->pins[p];
    for_each_target(g, p, [&](ax_gate* target, uint32_t i) {
        if (target->signal_node) {
            // The delay counts from the start of this run. Lowering run_limit to now stops ax_run
            // once the evaluation list is empty, so the kernel can act on the signal before
            // library time moves on.
            const double delay = double(a.now - a.run_start) * a.time_factor;
            schedule_real_delay_value(static_cast<interface_t*>(target->signal_node), pin->value,
                                      delay);
            a.run_limit = a.now;
        } else {
            change_pin(pin, target, i, true);
        }
    });
}

void evaluate_gates() {
    AxLibraryState& a = ax();
    // An activate_gate call during an evaluation refills the list, hence the outer loop.
    while (ax_gate* g = a.evaluation->next) {
        a.evaluation->next = nullptr;
        while (g) {
            // Read before the links are cleared. With null links g counts as unlisted, so its own
            // result or a change from another gate can schedule it again.
            ax_gate* next = g->next;
            g->previous = g->next = nullptr;
            const uint32_t again = g->evaluate(g->pins, g->argument_b, g->argument_a);
            if (again != AX_NO_TIME) schedule_gate(g, again);
            for (uint32_t p = 0; p < g->outputs; ++p)
                if (g->pins[p].flags & AX_PIN_CHANGED) propagate_output(g, p);
            g = next;
        }
    }
}

void apply_pin_changes() {
    AxLibraryState& a = ax();
    // The limit is read anew each turn because rescheduling can move current. If a pin holds a
    // change for 60 and a differing value waits for 50, the held one goes back to the queue, the
    // gate moves to a new node at 50, and the loop stops at 60 > 50.
    while (a.waiting && a.waiting->time <= a.current->time) {
        ax_waiting* e = a.waiting;
        a.waiting = e->next;
        ax_pin* pin = e->pin;
        if (pin->scheduled_time != AX_NO_TIME && pin->scheduled_time != e->time)
            queue_waiting(pin->scheduled_time, pin->scheduled_value, pin, e->gate);
        else if (pin->scheduled_time == e->time)
            pin->value = pin->scheduled_value;
        if (pin->value != e->value) {
            pin->scheduled_value = e->value;
            pin->scheduled_time = e->time;
            reschedule(e->gate, e->time);
        }
        a.waits.give(e);
    }
}

// Takes the earliest node out of the tree; its right subtree takes its place.
ax_time_node* take_current() {
    AxLibraryState& a = ax();
    ax_time_node* n = a.current;
    // The earliest node has no left child. The next earliest is the leftmost node of its right
    // subtree, or its parent when that subtree is empty.
    ax_time_node* rest = n->right;
    ax_time_node* parent = n->parent;
    if (parent)
        parent->left = rest;
    else
        a.root = rest;
    if (rest) {
        rest->parent = parent;
        while (rest->left) rest = rest->left;
        a.current = rest;
    } else {
        a.current = parent;
    }
    return n;
}

void give_node(ax_time_node* n) {
    ax().heads.give(n->head);
    ax().nodes.give(n);
}

void free_tree(ax_time_node* n) {
    if (!n) return;
    free_tree(n->left);
    free_tree(n->right);
    give_node(n);
}

// Entries that run the library's gates need init_ax_sim first.
void need_library(const char* entry) {
    // The evaluation head exists only between init_ax_sim and ax_reset, so it shows that the
    // library is ready.
    if (!ax().evaluation) fatal_errorf("S0001 : Internal error: %s", entry);
}

void set_library_time(uint32_t t) {
    ax().now = t;
    *ax().lib_now = t;
}

// The library of number `number`, opened once for the whole run.
void open_acceleration_library(uint32_t number) {
    AxLibraryState& a = ax();
    const std::string name = "axl" + std::to_string(number) + ".so";
    std::optional<std::string> found = search_path(name.c_str());
    // dlopen takes a name without a '/' from its own directories only.
    if (found && found->find('/') == std::string::npos) found = "./" + *found;
    a.library = found ? open_foreign_library(found->c_str()) : nullptr;
    if (!a.library) fatal_errorf("S0032 : cannot open shared library axl%u", number);
    a.lib_now = static_cast<uint32_t*>(foreign_symbol(a.library, AX_LIB_NOW));
    a.init_lib = reinterpret_cast<ax_init_lib>(foreign_symbol(a.library, AX_INIT_LIB));
    if (!a.lib_now || !a.init_lib) broken_init();
}

}  // namespace

ORV_IMPORT_ENTRY void init_ax_sim(const uint32_t* instance_path, uint32_t port_count,
                                  double time_factor, uint32_t library, const char* port_names,
                                  void* first_port) {
    AxLibraryState& a = ax();
    char* text = line_to_cstring(instance_path);
    // The path without its first character and its last four.
    const std::string path = std::string(text);
    free(text);
    // Five characters are cut off below: "abcdefgh" gives "bcd", and a shorter path would make the
    // length wrap.
    if (path.size() < 5) broken_init();
    load_ax_interface(path.substr(1, path.size() - 5).c_str(), static_cast<int>(port_count),
                      port_names, reinterpret_cast<uintptr_t>(first_port), sizeof(ax_pin));
    if (!a.library) open_acceleration_library(library);
    a.init_lib(time_factor, kernel().settings.timing_checks_off ? 1 : 0, &vital_report);
    a.time_factor = time_factor;
    free_tree(a.root);
    a.root = a.current = nullptr;
    if (!a.evaluation) a.evaluation = a.heads.take();
    a.evaluation->next = nullptr;
    set_library_time(0);
    mark_postponed();
}

ORV_IMPORT_ENTRY void* ax_symbol(const char* name) {
    const AxLibraryState& a = ax();
    return a.library ? foreign_symbol(a.library, name) : nullptr;
}

ORV_IMPORT_ENTRY void activate_gate(void* gate) {
    need_library("activate_gate");
    auto* g = static_cast<ax_gate*>(gate);
    // Cancels a scheduled evaluation, and keeps a gate already on the evaluation list from being
    // linked twice.
    take_off_list(g);
    push_front(ax().evaluation, g);
}

ORV_IMPORT_ENTRY void propagate_port(void* port, uint32_t output_pin) {
    auto* g = static_cast<ax_gate*>(port);
    const ax_pin* pin = &g->pins[output_pin];
    for_each_target(g, output_pin, [&](ax_gate* target, uint32_t i) {
        if (!target->signal_node) change_pin(pin, target, i, false);
    });
}

ORV_IMPORT_ENTRY void schedule_pin_change(void* pin, void* gate, uint32_t input_pin) {
    change_pin(static_cast<const ax_pin*>(pin), static_cast<ax_gate*>(gate), input_pin, false);
}

ORV_IMPORT_ENTRY uint32_t ax_run(const uint32_t* start_time) {
    need_library("ax_run");
    AxLibraryState& a = ax();
    sim_time next;
    next_event_time(&next);
    // The high word modulo 1000 is enough for the low 32 bits of next / 1000. The added 1 includes
    // the event's own time: next = 2500000 gives the limit 2501, so a node at 2500 still runs.
    const uint64_t high = (next >> 32) % 1000, low = next & 0xffffffffu;
    a.run_limit = static_cast<uint32_t>(((high << 32) + low) / 1000) + 1;
    a.run_start = *start_time;
    set_library_time(*start_time);
    evaluate_gates();
    while (a.root && a.current->time < a.run_limit) {
        // Due waiting changes go first, since they can schedule a gate before current; the loop
        // then tests current against the limit again.
        if (a.waiting && a.waiting->time <= a.current->time) {
            apply_pin_changes();
            continue;
        }
        ax_time_node* n = take_current();
        if (n->time != a.now) record_history();
        set_library_time(n->time);
        // The list can be empty, because a node stays in the tree when its gates are rescheduled
        // or activated.
        if (ax_gate* first = n->head->next) {
            a.evaluation->next = first;
            first->previous = a.evaluation;
            n->head->next = nullptr;
        }
        give_node(n);
        evaluate_gates();
    }
    return ax_next_time();
}

ORV_IMPORT_ENTRY void ax_settle() {
    need_library("ax_settle");
    const uint32_t zero = 0;
    // A signal driven at time 0 lowers run_limit to 0 and can leave gates still due at 0, so runs
    // repeat until the next time is a later one.
    while (ax_run(&zero) == 0) {}
}

uint32_t ax_next_time() { return ax().root ? ax().current->time : AX_NO_TIME; }

void ax_reset() {
    AxLibraryState& a = ax();
    free_tree(a.root);
    a.root = a.current = nullptr;
    while (ax_waiting* e = a.waiting) {
        a.waiting = e->next;
        a.waits.give(e);
    }
    // Without this head, ax_run, ax_settle and activate_gate stop with an error until the next
    // init_ax_sim. The library stays open.
    if (a.evaluation) a.heads.give(a.evaluation);
    a.evaluation = nullptr;
}
