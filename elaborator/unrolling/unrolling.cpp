/*
 * Replaces a statement whose iterations are known in advance by copies of its body. A range is
 * first reduced to a first value, a step and a count. Both rewrites then mark the parameter as
 * replaced, with a fresh constant as its copy, before they copy the body, so the copy gets the
 * constant. The mark sits on the one parameter node that the copies share, so it must be set
 * before each copy and cleared after the last. Loop copies are spliced into a single statement
 * list, while each generate copy gets its own block and region.
 */
#include "elaborator/unrolling/unrolling.h"

#include <string>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/copying/copy.h"
#include "elaborator/driver/driver.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

// On failure *value is left untouched, so a default preset by the caller survives.
bool static_bound(expr_node* bound, std::int64_t* value) {
    if (!bound || !locally_static(bound)) return false;
    *value = static_cast<std::int64_t>(static_value(bound));
    return true;
}

// The iteration constant: the parameter's words, anonymous, kind 16, with
// a value of its own.
decl_node* iteration_constant(decl_node* parameter, std::int64_t value) {
    decl_node* k = fresh_node(parameter);
    k->name = id_anonymous;
    k->kind = kind_constant;
    // The parameter already carries flag_replaced at the second call made for each generate copy,
    // and the constant must not itself pass for a replaced node.
    k->flags &= ~(flag_replaced | flag_left_shared | object_flag::interface_object);
    value_record* v = new_value();
    v->kind = value_integer;
    v->integer = static_cast<std::int32_t>(value);
    v->real = static_cast<double>(value);
    // Only a variable's payload is read as an object_payload; for other kinds no type is set here.
    if (parameter->payload && parameter->kind == kind_variable)
        v->type = parameter->as<object_payload>()->object_type;
    k->payload = v;
    return k;
}

// Counted: the statement stays, and no image is written.
void generate_error(stmt_record* stmt, const std::string& text) {
    stmt_error(stmt, text);
    ++elab().diagnostics.error_count;
}

// The head must not be null.
stmt_record* last_of(stmt_record* head) {
    stmt_record* s = head;
    while (s->next) s = s->next;
    return s;
}

// One copy of a generate body: a block of its own whose region is a copy
// of the label's region.
stmt_record* generate_block(stmt_record* generate, decl_list* label_region, stmt_record* body) {
    decl_node* block = new_anon_node(kind_block);
    RegionCopy copy = copy_region_and_body(label_region, body);
    block->as<block_payload>()->region = copy.region;
    auto* o = alloc_record<block_operands>();
    o->block = block;
    o->body = copy.body;
    return new_statement_at(generate, op_block, o);
}

// Keeps two lists in step: the chain of block statements and, in the caller's list, their
// declarations. No first block means the generate produced nothing.
class GeneratedBlocks {
public:
    void add(stmt_record* s, decl_list* into) {
        if (last_)
            last_->next = s;
        else
            first_ = s;
        last_ = s;
        add_decl(into, s->as<block_operands>()->block);
    }
    // Puts the blocks in the generate's place.
    void replace(stmt_record* generate) {
        if (first_)
            replace_current(generate, first_, last_);
        else
            remove_current(generate);
    }

private:
    stmt_record* first_ = nullptr;
    stmt_record* last_ = nullptr;
};

// Returns a reference so that the caller can swap in a new region; the label's payload must not be
// null.
decl_list*& label_region_of(decl_node* label) { return label->as<generate_payload>()->region; }

}  // namespace

// For 7 downto 4 the first value is 7, the step -1, the span 7 - 4 = 3 and the count 4; for 5 to 2
// the span is -3, so the count is 0. *out is written only on success.
bool static_iteration(range_record* range, StaticIteration* out) {
    if (!range) return false;
    std::int64_t left = range->left_int;
    std::int64_t right = range->right_int;
    bool bounds = static_bound(range->left_expr, &left) && static_bound(range->right_expr, &right);
    if (!bounds && range->kind != range_integer) return false;
    if (!bounds) {
        // The left bound may have been evaluated before the right one failed, so both are reset to
        // the stored integers rather than mixing the two sources.
        left = range->left_int;
        right = range->right_int;
    }
    // Without a direction expression the range ascends; a static direction of 0 makes it descend.
    std::int64_t direction = 1;
    if (range->direction_expr && !static_bound(range->direction_expr, &direction)) return false;
    out->first = left;
    out->step = direction != 0 ? 1 : -1;
    std::int64_t span = direction != 0 ? right - left : left - right;
    out->count = span < 0 ? 0 : span + 1;
    return true;
}

// The error returns come before the label's region is swapped, so a rejected generate keeps both
// its region and its place in the list.
void unroll_generate(stmt_record* stmt) {
    auto* o = stmt->as<loop_operands>();
    decl_node* label = o->node;
    if (!label || label->kind != kind_generate || !label->payload) return;
    decl_list* region = label_region_of(label);
    auto* blocks = new_decl_list();
    GeneratedBlocks made;
    if (o->range) {
        scan_range(o->range);
        StaticIteration it{};
        if (!static_iteration(o->range, &it) || !o->parameter) {
            generate_error(stmt, "C0130 : Generation parameter specification must have constant bounds");
            return;
        }
        if (it.count > max_unrolled_copies) {
            generate_error(stmt, format_message("C0130 : Generation parameter range has %lld values "
                                                "(at most %lld)",
                                                static_cast<long long>(it.count),
                                                static_cast<long long>(max_unrolled_copies)));
            return;
        }
        decl_node* parameter = o->parameter;
        std::string name = get_name(label->name);
        for (std::int64_t i = 0; i < it.count; ++i) {
            std::int64_t value = it.first + i * it.step;
            decl_node* constant = iteration_constant(parameter, value);
            parameter->flags |= flag_replaced;
            parameter->copy = constant;
            stmt_record* s = generate_block(stmt, region, o->body);
            // Set again after the copy, so the parameter still stands for this iteration's value
            // while the block's region is scanned.
            parameter->flags |= flag_replaced;
            parameter->copy = constant;
            decl_node* block = s->as<block_operands>()->block;
            // With label g and range 3 downto 1, the blocks are named g(3), g(2) and g(1).
            block->name = lookup_name(format_message("%s(%lld)", name.c_str(),
                                                     static_cast<long long>(value)));
            s->as<block_operands>()->node = iteration_constant(parameter, value);
            scan_region(block->as<block_payload>()->region);
            made.add(s, blocks);
        }
        clear_copy_marks(parameter);
    } else {
        if (!o->condition) fatal("C0034 : Internal error in unroll_generate.3");
        scan_expr(&o->condition);
        if (!locally_static(o->condition)) {
            generate_error(stmt, "C0131 : Generate condition must be a static expression");
            return;
        }
        // A false condition adds no block: the label ends with an empty region and the statement
        // is removed.
        if (static_cast<long long>(static_value(o->condition)) != 0) {
            stmt_record* s = generate_block(stmt, region, o->body);
            decl_node* block = s->as<block_operands>()->block;
            block->name = label->name;
            scan_region(block->as<block_payload>()->region);
            made.add(s, blocks);
        }
    }
    label_region_of(label) = blocks;
    made.replace(stmt);
}

// Unlike a generate, a loop that cannot be unrolled stays as it is, without an error.
void unroll_loop(stmt_record* stmt) {
    auto* o = stmt->as<loop_operands>();
    StaticIteration it{};
    if (!o->range || !o->parameter || !static_iteration(o->range, &it)) return;
    if (it.count > max_unrolled_copies) return;  // stays a loop
    decl_node* parameter = o->parameter;
    stmt_record* first = nullptr;
    stmt_record* last = nullptr;
    for (std::int64_t i = 0; i < it.count; ++i) {
        parameter->flags |= flag_replaced;
        parameter->copy = iteration_constant(parameter, it.first + i * it.step);
        stmt_record* copy = copy_body(o->body);
        parameter->copy = nullptr;
        // The copied statements start after the head record, so an empty body leaves nothing to
        // splice.
        if (!copy->next) continue;
        if (last)
            last->next = copy->next;
        else
            first = copy->next;
        last = last_of(copy);
    }
    // After zero iterations, or with an empty body, first is still null and the loop is removed
    // outright.
    clear_copy_marks(parameter);
    if (first)
        replace_current(stmt, first, last);
    else
        remove_current(stmt);
}

}  // namespace tarn::elab
