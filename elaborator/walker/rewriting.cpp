// Rewriting of names, expressions, ranges, choices and declarations by
// pass: external references resolved (pass 4), replacements substituted
// (pass 10), referenced declarations written (pass 8), static parts folded
// (pass 3), and called subprograms bound to their bodies (passes 1 and 2).
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_writer.h"
#include "core/static_eval.h"
#include "elaborator/binding/calls.h"
#include "elaborator/elab_context.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/inlining/inline.h"
#include "elaborator/lifting/lifting.h"
#include "elaborator/loading/units.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/static_names.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

ElabState& state() { return elab().state; }
int pass() { return state().pass; }

// Null for a missing unit or another kind of node; find_declaration takes a null region as an
// empty one, so the results can be chained without tests.
decl_list* region_of_unit(elab_unit* unit) {
    if (!unit || !unit->node || !unit->node->payload) return nullptr;
    switch (unit->node->kind) {
    case kind_entity: return unit->node->as<entity_payload>()->region;
    case kind_architecture: return unit->node->as<architecture_payload>()->region;
    default: return nullptr;
    }
}

// A declaration is identified by name, unit and origin together. Placeholders carry the same three
// values as what they stand for, so they are skipped; otherwise a reference could resolve to
// another reference.
decl_node* find_declaration(decl_list* region, const decl_node* placeholder) {
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (n && n != placeholder && n->kind != kind_placeholder && n->name == placeholder->name &&
            n->unit == placeholder->unit && n->origin == placeholder->origin)
            return n;
    }
    return nullptr;
}

// The same match as find_declaration, but over the item lists that hold generics and ports.
decl_node* find_in_items(item_cell* items, const decl_node* placeholder) {
    for (; items; items = items->next) {
        decl_node* n = items->node;
        if (n && n->kind != kind_placeholder && n->name == placeholder->name &&
            n->unit == placeholder->unit && n->origin == placeholder->origin)
            return n;
    }
    return nullptr;
}

// A generic, port or declaration of the loaded entity or architecture the
// reference names. Object files that instantiate an entity of another file
// carry its interface, whose subtypes name the entity's generics this way.
decl_node* find_in_design_unit(const decl_node* placeholder) {
    for (loaded_file* f = elab().units.files; f; f = f->next) {
        // The origin picks the file, and the placeholder's unit is then compared with the names of
        // the design units declared in it.
        if (f->origin != placeholder->origin || !f->declarations) continue;
        for (decl_cell* c = f->declarations->first; c; c = c->next) {
            decl_node* u = c->node;
            if (!u || !u->payload || u->name != placeholder->unit) continue;
            decl_node* found = nullptr;
            if (u->kind == kind_entity) {
                auto* e = u->as<entity_payload>();
                found = find_in_items(e->generics, placeholder);
                if (!found) found = find_in_items(e->ports, placeholder);
                if (!found) found = find_declaration(e->region, placeholder);
            } else if (u->kind == kind_architecture) {
                found = find_declaration(u->as<architecture_payload>()->region, placeholder);
            }
            // A unit of the right name that lacks the declaration does not end the search, so an
            // entity and an architecture of the same name are both tried.
            if (found) return found;
        }
    }
    return nullptr;
}

// Pass 4: the declaration an external reference stands for, from the
// global region, the top entity's region or the design unit it names.
decl_node* resolve_external(decl_node* placeholder) {
    // The first resolution is kept in the copy word, so later references through the same
    // placeholder get the same declaration without a new search.
    if (placeholder->flags & flag_placeholder_resolved) return copy_word(placeholder);
    // The order decides when several places would match: the root region comes first, then the top
    // entity's, then the loaded design units.
    decl_node* found = find_declaration(region_of_unit(state().root), placeholder);
    if (!found) found = find_declaration(region_of_unit(state().top_entity), placeholder);
    if (!found) found = find_in_design_unit(placeholder);
    if (!found) fatal("C0034 : Internal error in scan_id");
    copy_word(placeholder) = found;
    placeholder->flags |= flag_placeholder_resolved;
    return found;
}

void scan_index_list(expr_cell* cells) {
    for (; cells; cells = cells->next) scan_expr(&cells->expr);
}

void scan_items(item_cell* items) {
    for (; items; items = items->next)
        if (items->node) scan_id(&items->node);
}

void scan_association(decl_node* node) {
    auto* p = node->as<association_payload>();
    // Conversion functions of the formal and of the actual are called too.
    if (p->formal && p->formal->conversion) bind_call(&p->formal->conversion, nullptr, false);
    if (p->conversion) bind_call(&p->conversion, nullptr, false);
    switch (p->actual_kind) {
    case 0:
        if (p->actual_name) scan_id(&p->actual_name);
        if (p->actual_type) scan_id(&p->actual_type);
        // Tested after the scan, because the scan may have put the open node in the place of the
        // name. Kind 3 marks the association as open from then on.
        if (p->actual_name && p->actual_name == state().open_node) p->actual_kind = 3;
        break;
    case 1:
    case 2:
        scan_expr(&p->actual_expr);
        if (p->actual_type) scan_id(&p->actual_type);
        // The scan_expr above has just bound the call in this pass, so its subprogram can be asked
        // for the result type. That type then replaces the one recorded for the actual.
        if (pass() == 2 && p->actual_expr && p->actual_expr->op == 0 && p->actual_expr->operand &&
            p->actual_expr->operand->kind == kind_call) {
            decl_node* function = p->actual_expr->operand->as<call_payload>()->subprogram;
            if (function && function->kind == kind_subprogram && function->payload)
                p->actual_type = function->as<subprogram_payload>()->result_type;
        }
        break;
    default: break;
    }
}

void scan_aggregate(decl_node* node) {
    auto* p = node->as<aggregate_payload>();
    for (element_cell* e = p->elements; e; e = e->next) {
        scan_choices(e->choices);
        scan_expr(&e->expr);
    }
    if (p->type) scan_id(&p->type);
}

// Declarations of packages that a user's object file carries copies of:
// types, literals, attributes and objects; subprograms are bound by calls.
bool copied_kind(int kind) {
    if (is_type_kind(kind)) return true;
    switch (kind) {
    case kind_enum_literal:
    case kind_attribute:
    case kind_constant:
    case kind_signal:
    case kind_file_object:
    case kind_variable: return true;
    default: return false;
    }
}

// Mixes name, unit, origin and kind in a fixed order into one key. Different declarations may
// still get the same key, so a hit in the index has to be confirmed with same_declaration.
std::uint64_t declaration_key(const decl_node* n) {
    auto mix = [](std::uint64_t h, std::uint32_t v) { return (h ^ v) * 0x100000001b3ULL; };
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::int32_t v : {n->name, n->unit, n->origin, n->kind})
        h = mix(h, static_cast<std::uint32_t>(v));
    return h;
}

// Compares the same four fields that declaration_key mixes. If the key took in a further field,
// copies differing in it would no longer find their original.
bool same_declaration(const decl_node* a, const decl_node* b) {
    return a->name == b->name && a->unit == b->unit && a->origin == b->origin &&
           a->kind == b->kind;
}

// Pass 4: the package's own declaration for a copy of it read with another
// object file; none for anything else.
decl_node* package_original(decl_node* node) {
    // These are the nodes that index_global_declarations leaves out as well; the two conditions
    // have to agree, or entries would be made that are never looked up.
    if (node->origin == 0 || node->name == id_anonymous || !copied_kind(node->kind)) return nullptr;
    auto& index = state().global_declarations;
    auto it = index.find(declaration_key(node));
    // A node that is itself the indexed original gives none, so the caller goes on to scan it
    // instead of stopping at a replacement by itself.
    if (it == index.end() || it->second == node || !same_declaration(it->second, node))
        return nullptr;
    return it->second;
}

// Pass 4: each entity a specification names gets it at the head of its
// attribute list.
void note_attribute_specification(decl_node* specification) {
    // Cells are put in front, so the specification noted last comes first: A and then B for the
    // same signal give the list B, A.
    auto& lists = state().attribute_lists;
    for (item_cell* named = specification->as<attribute_payload>()->entity_names; named;
         named = named->next) {
        if (!named->node) continue;
        auto* cell = alloc_record<item_cell>();
        cell->node = specification;
        item_cell*& head = lists[named->node];
        cell->next = head;
        head = cell;
    }
}

}  // namespace

// Has to run before pass 4, because package_original just reads this index. emplace keeps the
// entry already there, so of two declarations with equal keys the earlier one in the root region
// stands for both lookups.
void index_global_declarations() {
    auto& index = state().global_declarations;
    index.clear();
    decl_list* global = region_of_unit(state().root);
    for (decl_cell* c = global ? global->first : nullptr; c; c = c->next)
        if (c->node && c->node->origin != 0 && c->node->name != id_anonymous &&
            copied_kind(c->node->kind))
            index.emplace(declaration_key(c->node), c->node);
}

// Takes the slot and not the node, since several passes put another node there; callers must read
// the slot again afterwards. The tests for single passes come before the switch, and most of them
// return, so a node put in by pass 4 or pass 10 is not scanned here.
void scan_id(decl_node** slot) {
    decl_node* node = slot ? *slot : nullptr;
    if (!node) return;
    int current = pass();
    // Collecting does not end the scan: the parts of the name are still walked below, so objects
    // used inside indexes and prefixes are collected too.
    if (current == 11) collect_uplevel_ref(node);
    if (current == 4)
        if (decl_node* original = package_original(node)) {
            *slot = original;
            return;
        }
    if (current == 10 && (node->flags & flag_replaced)) {
        *slot = copy_word(node);
        return;
    }
    // Pass 8 does not go down into the node from here, and a node that already carries
    // flag_written is left alone.
    if (current == 8) {
        if (!(node->flags & flag_written)) dump_name_refs(node);
        return;
    }
    // Outside pass 4 a placeholder stays as it is; the switch below must not read its payload as
    // that of a real declaration.
    if (node->kind == kind_placeholder) {
        if (current == 4) *slot = resolve_external(node);
        return;
    }
    if (!node->payload) return;
    switch (node->kind) {
    case kind_record_type: scan_items(node->as<record_type_payload>()->elements); break;
    case kind_constrained_array: {
        auto* a = node->as<array_type_payload>();
        if (a->element_type) scan_id(&a->element_type);
        for (item_cell* c = a->indexes; c; c = c->next)
            if (c->node && c->node->kind == kind_subtype && c->node->payload &&
                c->node->as<subtype_payload>()->constraint)
                scan_range(c->node->as<subtype_payload>()->constraint);
        break;
    }
    // A use scans just the type of the object. Its initial value is walked at the declaration, in
    // scan_decl.
    case kind_variable:
        if (node->as<object_payload>()->object_type) scan_id(&node->as<object_payload>()->object_type);
        if (current == 3) fold_constant(node);
        break;
    case kind_signal:
    case kind_record_element: {
        auto* o = node->as<object_payload>();
        if (o->object_type) scan_id(&o->object_type);
        break;
    }
    case kind_constant:
    case kind_generic_constant: {
        auto* v = node->as<value_record>();
        if (v->type) scan_id(&v->type);
        break;
    }
    case kind_alias: {
        auto* a = node->as<alias_payload>();
        if (a->aliased_name) scan_id(&a->aliased_name);
        if (a->alias_subtype) scan_id(&a->alias_subtype);
        // The aliased name is scanned first, so chains collapse from the inside: for A, an alias
        // of B, itself an alias of S, the scan turns the slot holding B into S, and then A's slot
        // gets S.
        if (current == 3 && a->aliased_name) *slot = a->aliased_name;
        break;
    }
    case kind_selected_name: {
        auto* p = node->as<selected_name_payload>();
        if (p->prefix) scan_id(&p->prefix);
        break;
    }
    case kind_indexed_name: {
        auto* p = node->as<indexed_name_payload>();
        // Must come before the prefix is scanned, because in pass 3 that scan replaces an alias by
        // its aliased name and the index would no longer be mapped to it.
        if (current == 3) {
            // Indexing a slice indexes its prefix with the same index.
            do {
                // For s(7 downto 4)(5) the prefix becomes s and the index 5 stays, giving s(5).
                // When mapping an alias leaves a slice as prefix, the outer loop strips that one
                // as well.
                while (p->prefix && p->prefix->kind == kind_slice_name && p->prefix->payload)
                    p->prefix = p->prefix->as<slice_name_payload>()->prefix;
            } while (p->prefix && p->prefix->kind == kind_alias && map_indexed_alias(node) &&
                     p->prefix->kind == kind_slice_name);
        }
        if (p->prefix) scan_id(&p->prefix);
        scan_index_list(p->indexes);
        // Comes last, since the scans above may have turned the prefix into an aggregate and have
        // already folded the indexes.
        if (current == 3 && p->prefix && p->prefix->kind == kind_aggregate && p->prefix->payload)
            *slot = index_aggregate(node);
        break;
    }
    case kind_slice_name: {
        auto* p = node->as<slice_name_payload>();
        if (current == 3) {
            // The alias is mapped before the prefix is scanned, for the same reason as with an
            // indexed name.
            map_sliced_alias(node);
            // A slice of a slice keeps its own range on the innermost prefix: s(7 downto 0)(5
            // downto 2) becomes s(5 downto 2).
            while (p->prefix && p->prefix->kind == kind_slice_name && p->prefix->payload)
                p->prefix = p->prefix->as<slice_name_payload>()->prefix;
            if (p->prefix && p->prefix->kind == kind_aggregate && p->prefix->payload) {
                *slot = slice_aggregate(node);
                // A different node means the slice was replaced, so the new one is scanned in its
                // place and the old parts are left. If the node is unchanged, the scan goes on
                // below as for other slices.
                if (*slot != node) {
                    scan_id(slot);
                    break;
                }
            }
        }
        if (p->prefix) scan_id(&p->prefix);
        if (p->range) scan_range(p->range);
        break;
    }
    case kind_attribute_name: {
        auto* p = node->as<attribute_name_payload>();
        // Bounds and length of an alias are those of its subtype.
        if (current == 3 && p->prefix && p->prefix->kind == kind_alias && p->prefix->payload &&
            p->prefix->as<alias_payload>()->alias_subtype && p->attribute &&
            kind_in(p->attribute->name, {id_length, id_left, id_right, id_high, id_low, id_direction_attribute}))
            p->prefix = p->prefix->as<alias_payload>()->alias_subtype;
        // Has to follow the step above: scanning an alias prefix in pass 3 puts the aliased name
        // there, and the bounds of the alias's own subtype would be lost.
        if (p->prefix) scan_id(&p->prefix);
        scan_expr(&p->parameter);
        break;
    }
    case kind_association: scan_association(node); break;
    case kind_aggregate: scan_aggregate(node); break;
    case kind_call: {
        auto* p = node->as<call_payload>();
        // The actuals are scanned before the call itself is bound, so bind_call sees them with
        // their own replacements and inner calls already handled.
        scan_name_list(p->associations);
        bind_call(&p->subprogram, &p->associations, true);
        break;
    }
    case kind_allocated_object: {
        auto* o = node->as<object_payload>();
        if (o->object_type) scan_id(&o->object_type);
        scan_expr(&o->initial);
        break;
    }
    default: break;
    }
}

// The counterpart of scan_id for the place where something is declared: it also walks initial
// values, default values and the regions of nested blocks, generates, loops and processes, which a
// mere use does not reach.
void scan_decl(decl_node** slot) {
    decl_node* node = slot ? *slot : nullptr;
    if (!node) return;
    int current = pass();
    if (current == 4)
        if (decl_node* original = package_original(node)) {
            *slot = original;
            return;
        }
    if (current == 10 && (node->flags & flag_replaced)) {
        *slot = copy_word(node);
        return;
    }
    if (node->kind == kind_placeholder) {
        if (current == 4) *slot = resolve_external(node);
        return;
    }
    if (!node->payload) {
        if (current == 10) scan_id(slot);
        return;
    }
    switch (node->kind) {
    case kind_subtype: {
        auto* s = node->as<subtype_payload>();
        // A resolution function appears in no call of the design, so it is bound here and its body
        // unit marked as called by the kernel. The binding comes first because find_body_unit is
        // given the bound function. With skip_resolution neither happens.
        if (s->resolution && !elab().options.skip_resolution) {
            bind_call(&s->resolution, nullptr, false);
            if (elab_unit* u = find_body_unit(s->resolution)) u->flags |= unit_called_by_kernel;
        }
        if (s->constraint) scan_range(s->constraint);
        break;
    }
    case kind_record_type:
        for (item_cell* c = node->as<record_type_payload>()->elements; c; c = c->next)
            scan_decl(&c->node);
        break;
    case kind_constrained_array: {
        auto* a = node->as<array_type_payload>();
        scan_decl(&a->element_type);
        for (item_cell* c = a->indexes; c; c = c->next)
            if (c->node && c->node->kind == kind_subtype && c->node->payload &&
                c->node->as<subtype_payload>()->constraint)
                scan_range(c->node->as<subtype_payload>()->constraint);
        break;
    }
    case kind_variable: {
        auto* o = node->as<object_payload>();
        scan_decl(&o->object_type);
        scan_expr(&o->initial);
        // An interface constant whose default is a constant becomes it.
        expr_node* d = o->initial;
        // Checked after the initial value was scanned, as that scan may have made its operand a
        // constant. The node then shares the payload of that constant: a generic with the default
        // 8 reads the same value record as the constant 8.
        if ((node->flags & flag_interface_constant) && d && d->op == 0 && d->operand &&
            d->operand->kind == kind_constant) {
            node->kind = kind_constant;
            node->payload = d->operand->payload;
        } else if (current == 3) {
            // Its value, when elaboration can compute it, goes into the image
            // even when no statement reads it.
            fold_constant(node);
        }
        break;
    }
    case kind_constant:
    case kind_generic_constant: {
        auto* v = node->as<value_record>();
        scan_decl(&v->type);
        scan_expr(&v->expr);
        break;
    }
    case kind_signal: {
        auto* s = node->as<signal_payload>();
        scan_decl(&s->signal_type);
        scan_expr(&s->default_value);
        break;
    }
    case kind_file_object: {
        auto* f = node->as<file_object_payload>();
        scan_decl(&f->file_type);
        scan_expr(&f->file_name_expr);
        break;
    }
    case kind_alias: {
        auto* a = node->as<alias_payload>();
        // For a block, process or similar owner of a region, scan_decl would walk the whole region
        // again from the alias, so such a target is left out.
        if (a->aliased_name && !is_region_owner_kind(a->aliased_name->kind))
            scan_decl(&a->aliased_name);
        scan_decl(&a->alias_subtype);
        break;
    }
    case kind_indexed_name: {
        auto* p = node->as<indexed_name_payload>();
        scan_decl(&p->prefix);
        scan_index_list(p->indexes);
        break;
    }
    case kind_slice_name: {
        auto* p = node->as<slice_name_payload>();
        scan_decl(&p->prefix);
        // The bounds are scanned one by one and not through scan_range, so the range type is not
        // visited and static bounds do not change the kind of the range here.
        if (range_record* r = p->range) {
            scan_expr(&r->direction_expr);
            scan_expr(&r->left_expr);
            scan_expr(&r->right_expr);
        }
        break;
    }
    // The specification is recorded in pass 4 alone; the other passes that reach this case leave
    // it untouched.
    case kind_attribute:
        if (current == 4) note_attribute_specification(node);
        break;
    case kind_block: scan_region(node->as<block_payload>()->region); break;
    case kind_generate: scan_region(node->as<generate_payload>()->region); break;
    case kind_loop: scan_region(node->as<loop_payload>()->region); break;
    case kind_process: scan_region(node->as<process_payload>()->region); break;
    case kind_record_element: scan_decl(&node->as<object_payload>()->object_type); break;
    default:
        if (current == 10) scan_id(slot);
        break;
    }
}

// Null when no specification names the node, and also before pass 4 has filled the lists.
item_cell* attribute_list(decl_node* node) {
    auto& lists = state().attribute_lists;
    auto it = lists.find(node);
    return it == lists.end() ? nullptr : it->second;
}

void scan_region(decl_list* region) {
    bool& in_declarations = state().in_declarations;
    // The old value is put back at the end and not simply cleared, because regions nest: after an
    // inner block's region the flag must still be true for the rest of the outer one.
    bool outer = in_declarations;
    in_declarations = true;
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) scan_decl(&c->node);
    in_declarations = outer;
}

namespace {

// Pass 3: the operands rewritten before the whole tree is folded once.
void scan_subexpr(expr_node* e) {
    if (!e) return;
    // The operand is scanned first, so event_of_aggregate sees the name that the scan left in the
    // leaf.
    if (e->op == 0) {
        scan_id(&e->operand);
        event_of_aggregate(e);
    } else {
        scan_subexpr(e->left);
        scan_subexpr(e->right);
    }
}

}  // namespace

// The slot may receive a whole new expression: pass 3 stores the folded tree and pass 6 may inline
// a call. In the remaining passes, apart from 8, the tree is walked down to its leaves and scan_id
// handles each operand.
void scan_expr(expr_node** slot) {
    expr_node* e = slot ? *slot : nullptr;
    if (!e) return;
    if (pass() == 8) {
        dump_expr_refs(e);
        return;
    }
    if (pass() == 3) {
        // Calling scan_expr on the operands instead would fold at each level; here the tree is
        // prepared as a whole and folded from the top.
        scan_subexpr(e);
        *slot = fold_expr(e);
        return;
    }
    if (e->op == 0) {
        // The actuals are scanned before the call, so in f(g(x)) the call of g is treated first
        // and f is then handled with the result. Returning here also keeps scan_id from binding
        // the call a second time.
        if (pass() == 6 && e->operand && e->operand->kind == kind_call && e->operand->payload) {
            // Calls are bound by now; a call not inlined keeps its place.
            scan_name_list(e->operand->as<call_payload>()->associations);
            inline_function_call(slot);
            return;
        }
        scan_id(&e->operand);
    } else {
        scan_expr(&e->left);
        scan_expr(&e->right);
    }
}

void scan_range(range_record* range) {
    if (!range) return;
    if (range->range_type) scan_id(&range->range_type);
    scan_expr(&range->direction_expr);
    if (range->kind == range_expr) {
        scan_expr(&range->left_expr);
        scan_expr(&range->right_expr);
        // Both bounds must be static, otherwise the range stays as it is. For 7 downto 0 left_int
        // becomes 7 and right_int 0, while the direction is not touched. With the new kind, later
        // calls of this function no longer scan the bounds.
        if (pass() == 3 && range->left_expr && range->right_expr &&
            locally_static(range->left_expr) && locally_static(range->right_expr)) {
            range->kind = range_integer;
            range->left_int = static_cast<std::int32_t>(static_value(range->left_expr));
            range->right_int = static_cast<std::int32_t>(static_value(range->right_expr));
        }
    } else if (range->kind == range_real_expr) {
        // Real bounds are scanned but keep their expression form; there is no conversion as for
        // integers.
        scan_expr(&range->left_expr);
        scan_expr(&range->right_expr);
    }
}

void scan_choices(choice_record* first) {
    for (choice_record* c = first; c; c = c->next) {
        // A placeholder is let through even without a payload, since pass 4 has yet to resolve it.
        if (c->name && (c->name->kind == kind_placeholder || c->name->payload)) scan_id(&c->name);
        if (c->range) scan_range(c->range);
        scan_expr(&c->expr);
    }
}

void scan_name_list(item_cell* first) { scan_items(first); }

// Builds the result by putting each cell in front, so the caller must take the returned head and
// gets the names in reverse: a, b, c come back as c, b, a. Cells are reused, except that an
// aggregate is replaced by one new cell per element: a, (x, y) gives y, x, a.
item_cell* scan_signal_list(item_cell* first) {
    item_cell* result = nullptr;
    for (item_cell* cell = first; cell;) {
        // Read before the cell is relinked, because its next pointer is about to point into the
        // result list.
        item_cell* next = cell->next;
        decl_node* name = cell->node;
        // The alias is followed before the test for an aggregate, so that an alias of an aggregate
        // is also broken into its elements.
        if (pass() == 3 && name && name->kind == kind_alias && name->payload)
            cell->node = name = name->as<alias_payload>()->aliased_name;
        if (pass() == 3 && name && name->kind == kind_aggregate && name->payload) {
            for (element_cell* e = name->as<aggregate_payload>()->elements; e; e = e->next) {
                // An element has to be a plain name; an expression with an operator cannot stand
                // in a list of signals.
                if (!e->expr || e->expr->op != 0) fatal("C0034 : Internal error: scan_signal_list");
                auto* element = alloc_record<item_cell>();
                element->node = e->expr->operand;
                // Scans the new cell's own slot, so a replacement lands in the list and the
                // element of the aggregate keeps its operand.
                scan_id(&element->node);
                element->next = result;
                result = element;
            }
        } else {
            if (cell->node) scan_id(&cell->node);
            cell->next = result;
            result = cell;
        }
        cell = next;
    }
    return result;
}

// An aggregate with a single element, at most one choice and a plain name as value is reduced to
// that name: (0 => a) becomes a. With a second element or a choice such as 0 | 1 it stays an
// aggregate.
void scan_target(decl_node** slot) {
    scan_id(slot);
    decl_node* target = *slot;
    if (!target || target->kind != kind_aggregate || !target->payload) return;
    element_cell* e = target->as<aggregate_payload>()->elements;
    if (e && !e->next && (!e->choices || !e->choices->next) && e->expr && e->expr->op == 0)
        *slot = e->expr->operand;
}

// Strips selections, indexes and slices until the base name is reached and compares it by identity
// with the open node, so an element or slice of an open object counts as open too.
bool is_open_target(decl_node* name) {
    decl_node* open = state().open_node;
    // The bound ends the walk even if the prefixes form a cycle; the answer is then false.
    for (int guard = 0; name && guard < 100000; ++guard) {
        if (name == open) return open != nullptr;
        if (!name->payload) return false;
        switch (name->kind) {
        case kind_selected_name: name = name->as<selected_name_payload>()->prefix; break;
        case kind_indexed_name: name = name->as<indexed_name_payload>()->prefix; break;
        case kind_slice_name: name = name->as<slice_name_payload>()->prefix; break;
        default: return false;
        }
    }
    return false;
}

}  // namespace tarn::elab
