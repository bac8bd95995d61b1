// A value given as text scheduled on a signal: one transaction per scalar
// element, made from a template filled like a signal assignment's.
#include <cstring>

#include "kernel/scheduler/event_queue.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"
#include "kernel/services.h"
#include "kernel/values/simtype.h"

namespace {

// The scan functions read through this same kernel-wide cursor, so each part picks up the text
// where the part before it stopped.
const char*& cursor() { return kernel().types.cursor; }

// Stops on the comma, not past it, or on the terminating NUL; the array loop or the next number
// scan steps over the comma.
void to_next_comma() {
    while (*cursor() && *cursor() != ',') ++cursor();
}

// How far the flag-byte place moves between the parts of a composite
// signal, by its attribute-record kind (word A).
uint32_t flag_step(int32_t word_a, uint32_t element_size) {
    // The low two bits pick the base step and bit 3 adds the element size: word A 10 with 4-byte
    // elements gives 16 + 4 = 20.
    static const uint32_t kSteps[4] = {0, 1, 16, 20};
    uint32_t step = kSteps[word_a & 3];
    if (word_a & 8) step += element_size;
    return step;
}

// One transaction of a scalar element, from the template.
void schedule_text_element(uint8_t* target, uint8_t* flag_place, const void* value, uint32_t size) {
    const transaction* tpl = kernel().types.schedule_template;
    transaction* t = take_transaction(size);
    t->time = tpl->time;
    t->repeat = 0;
    t->flags = tpl->flags;
    t->size = size;
    t->target = target;
    t->flag_place = flag_place;
    t->attribute_place = tpl->attribute_place;
    t->second_signal = tpl->second_signal;
    t->event_list = tpl->event_list;
    t->active_list = tpl->active_list;
    // The value is copied into the transaction, which is why callers can pass the address of a
    // local variable.
    std::memcpy(t->inline_data(), value, size);
    schedule_transaction(t);
}

uint8_t* schedule_parts(simtype* t, uint8_t* target, int32_t word_a, uint8_t*& flag_place);

}  // namespace

// `flag_place` is a copy here, and schedule_parts advances it by reference, so the caller's
// pointer stays where it was.
uint8_t* text_schedule_value1(simtype* t, uint8_t* target, int32_t word_a, uint8_t* flag_place) {
    return schedule_parts(t, target, word_a, flag_place);
}

void text_schedule_value(const char* text, signal_desc* d, uint8_t* place, int flag) {
    SimtypeState& st = kernel().types;
    cursor() = text;
    // The template is allocated once and kept, but the fields below are refilled on every call.
    // This must come before the walk, since schedule_text_element reads them for each element.
    if (!st.schedule_template) {
        st.schedule_template = static_cast<transaction*>(sim_alloc(sizeof(transaction)));
        std::memset(static_cast<void*>(st.schedule_template), 0, sizeof(transaction));
    }
    transaction* tpl = st.schedule_template;
    std::memcpy(&tpl->time, image_header() + vx::ARG_DELAY, 8);
    tpl->flags = (uint32_t(d->word_a) << vx::TF_KIND_SHIFT) | vx::TF_TRANSPORT |
                 (flag == 0 ? uint32_t(vx::TF_ZERO_DELAY) : 0u);
    tpl->attribute_place = header_pointer<uint8_t>(vx::ARG_ATTRIBUTE_PLACE);
    tpl->second_signal = header_pointer<uint8_t>(vx::ARG_SECOND_SIGNAL);
    tpl->event_list = header_pointer<uint32_t>(vx::ARG_EVENT_LIST);
    tpl->active_list = header_pointer<uint32_t>(vx::ARG_ACTIVE_LIST);
    text_schedule_value1(d->type, place, d->word_a, reinterpret_cast<uint8_t*>(d->second_place));
}

namespace {

// Walks the type recursively and returns the address just after the part, where the next record
// field starts. `flag_place` is a reference so that the steps taken inside a nested composite
// carry over to the parts after it. When the text runs out, integer elements are still scheduled,
// with 0: "5" on three integers gives 5, 0, 0.
uint8_t* schedule_parts(simtype* t, uint8_t* target, int32_t word_a, uint8_t*& flag_place) {
    if (!t) return target;
    switch (t->kind) {
    case vx::TK_INTEGER: {
        uint32_t v = scan_text_integer();
        schedule_text_element(target, flag_place, &v, 4);
        return target + 4;
    }
    case vx::TK_BIT:
    case vx::TK_BOOLEAN: {
        uint8_t v = static_cast<uint8_t>(scan_text_integer());
        schedule_text_element(target, flag_place, &v, 1);
        return target + 1;
    }
    case vx::TK_ENUM: {
        uint32_t v = scan_text_integer();
        uint32_t size = (t->flags & SF_ONE_BYTE) ? 1 : 4;
        // A separate byte holds the low part, so the one-byte copy does not depend on the byte
        // order of `v`.
        uint8_t byte = static_cast<uint8_t>(v);
        schedule_text_element(target, flag_place, size == 1 ? static_cast<const void*>(&byte) : &v,
                              size);
        return target + size;
    }
    case vx::TK_CHARACTER: {
        // The character is taken as it stands, even a blank or comma. At the end of the text a 0
        // is scheduled and the cursor stays on the NUL.
        uint8_t c = static_cast<uint8_t>(*cursor());
        if (*cursor()) ++cursor();
        schedule_text_element(target, flag_place, &c, 1);
        return target + 1;
    }
    case vx::TK_REAL: {
        float v = scan_text_real();
        schedule_text_element(target, flag_place, &v, 4);
        return target + 4;
    }
    case vx::TK_TIME: {
        sim_time v = 0;
        parse_time(cursor(), &v);
        to_next_comma();
        schedule_text_element(target, flag_place, &v, 8);
        return target + 8;
    }
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: return schedule_parts(base_simtype(t), target, word_a, flag_place);
    case vx::TK_RECORD: {
        uint8_t* p = target;
        // One step before the first field and one after each: with word A 2, three scalar fields
        // move the place 4 * 16 = 64 bytes. The size passed is 0, so bit 3 adds nothing for
        // records.
        flag_place += flag_step(word_a, 0);
        for (field_node* f = t->fields; f; f = f->next) {
            p = schedule_parts(f->base, p, word_a, flag_place);
            flag_place += flag_step(word_a, 0);
        }
        return p;
    }
    case vx::TK_CARRAY:
    case vx::TK_UARRAY: {
        simtype* e = array_element_base(t);
        uint32_t n = simtype_length(t, target);
        uint32_t size = simtype_size(e, nullptr, 0);
        // The elements may lie apart from `target`, so the walk starts at the address value_data
        // gives.
        uint8_t* p = const_cast<uint8_t*>(value_data(t, target));
        flag_place += flag_step(word_a, size);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* next = schedule_parts(e, p, word_a, flag_place);
            // A nonzero element size sets the spacing; with size 0 the next element starts where
            // the recursive call ended.
            p = size ? p + size : next;
            flag_place += flag_step(word_a, size);
            // Number scans skip leading commas themselves, but a character element would take one
            // as its value. Dropping one here makes "a,b" give a and b, just as "ab" does.
            if (*cursor() == ',') ++cursor();
        }
        return p;
    }
    case vx::TK_STRING:
    case vx::TK_ACCESS: fatal_error("S0001 : Internal error: text_schedule_value1");
    // Other kinds schedule nothing, read no text and leave the target address unchanged.
    default: return target;
    }
}

}  // namespace
