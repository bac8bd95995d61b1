/*
 * Binds instances to architectures and expands them into blocks or shared-instance statements of
 * the enclosing region. bind_instances settles each binding and queues the architecture as pending
 * together with the region and statements that need it; copy_local_insts takes such a triple and
 * expands the matching instances through share_instance or block_instance. block_instance calls
 * add_components on the contents it has just copied, so deeper levels are queued in turn and not
 * expanded by direct recursion. Static generic values are put in before those contents are
 * scanned. Bindings, merge flags and elab() carry the state between the steps.
 */
#include "elaborator/hierarchy/instances.h"

#include <string>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/hierarchy/configurations.h"
#include "elaborator/hierarchy/mapping.h"
#include "elaborator/loading/package_bodies.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/sequence/elaborate.h"
#include "elaborator/sequence/packages.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

binding_record* binding_of(decl_node* instance) {
    decl_node* spec = instance->as<instance_payload>()->config_spec;
    return spec && spec->payload ? spec->as<config_spec_payload>()->binding : nullptr;
}

decl_node* architecture_of(binding_record* b) {
    // An architecture already in the binding wins, whether named there or put there by a
    // configuration; next comes the entity's last one. The index is asked last, and its answer is
    // kept in the binding so that the search is not repeated.
    if (b->architecture) return b->architecture;
    decl_node* entity = b->entity;
    if (!entity || entity->kind != kind_entity || !entity->payload) return nullptr;
    if (decl_node* last = entity->as<entity_payload>()->last_architecture) return last;
    // Analysed into a file of its own after the entity: the index knows it.
    return b->architecture = load_default_architecture(entity);
}

// "file(line)" of an instance: its object file, or the file being
// processed for one of the top file.
void set_instance_context(decl_node* instance) {
    ElabContext& e = elab();
    std::string file = instance->origin ? get_name(instance->origin) : e.driver.object_name;
    e.diagnostics.context_text =
        format_message("%s(%d)", file.c_str(), instance->as<instance_payload>()->source_line);
}

void clear_context() { elab().diagnostics.context_text.clear(); }

stmt_record* new_statement(int opcode, void* operands, decl_node* instance) {
    auto* s = alloc_record<stmt_record>();
    s->opcode = opcode;
    s->operands = operands;
    s->file = elab().units.statements_file;
    s->line = instance ? instance->as<instance_payload>()->source_line : 0;
    if (instance && instance->origin) s->file = instance->origin;
    return s;
}

stmt_record* last_statement(stmt_record* head) {
    while (head && head->next) head = head->next;
    return head;
}


// Appends cells naming the nodes of `from` to `to`.
void append_cells(decl_list* to, decl_list* from) {
    decl_list cells{0, copy_list(from ? from->first : nullptr)};
    append_decls(to, &cells);
}

void append_items(decl_list* to, item_cell* items) {
    decl_list cells{0, nullptr};
    for (item_cell* c = items; c; c = c->next) add_decl(&cells, c->node);
    // add_decl builds the list in reverse, so ports a, b, c stand as c, b, a until this line
    // restores their order.
    cells.first = reverse_list(cells.first);
    append_decls(to, &cells);
}


// Every instance of the region (and of nested blocks and generates) gets a
// copy whose maps are copies; the marks are still set.
void copy_instance_nodes(decl_list* region) {
    // A nested block that already has a copy is entered through that copy, so the instances
    // replaced are those of the new region and not of the original.
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (!n) continue;
        if (n->kind == kind_instance && n->payload)
            copy_instance_node(n);
        else if (n->kind == kind_block || n->kind == kind_generate || n->kind == kind_region_holder)
            copy_instance_nodes(owned_region(n->copy ? n->copy : n));
    }
}

// The folded value of an expression when it is locally static and readable.
value_record* static_value(expr_node* actual) {
    // Both callers hand over a new leaf or a copied expression, so folding works on a tree of its
    // own and not on one the source still uses.
    actual = fold_expr(actual);
    if (!locally_static(actual) || !readable_constant(actual)) return nullptr;
    value_record* value = static_constant(actual);
    if (value) value->expr = actual;
    return value;
}

// The generic becomes a constant of the value, when there is one.
bool set_constant_value(decl_node* g, value_record* value) {
    if (!value) return false;
    // The generic's type is carried over before its payload is replaced on the next line. The node
    // keeps its identity, so references to the generic now read the constant.
    value->type = g->as<value_record>()->type;
    g->payload = value;
    g->kind = kind_constant;
    g->flags &= ~0xFu;
    return true;
}

// A generic of an instance copy whose actual is static becomes a constant
// of that value, so that everything depending on it folds in this copy; a
// generic left open (or without association) takes its static default.
void give_generic_values(item_cell* generics, item_cell* map) {
    for (; generics; generics = generics->next, map = map ? map->next : nullptr) {
        decl_node* g = generics->node;
        decl_node* a = map ? map->node : nullptr;
        if (!g || !g->payload) continue;
        // With generics W and D and a map holding only 8, W becomes 8 and D, having no
        // association, takes its default. A generic whose actual is not static fails in
        // give_generic_value and stays a generic.
        bool open = !a || !a->payload || a->kind != kind_association ||
                    a->as<association_payload>()->actual_kind == 3;
        if (!open) {
            give_generic_value(g, a);
        } else {
            give_default_value(g);
        }
    }
}

decl_node* new_block(int name, std::uint32_t flags) {
    decl_node* b = new_named_node(name, kind_block);
    b->flags = flags;
    return b;
}

void bind_context_packages(decl_node* entity, decl_node* architecture) {
    use_packages(entity->as<entity_payload>()->uses);
    use_packages(architecture->as<architecture_payload>()->uses);
}

// Level 1: the architecture elaborated once, the instance a statement
// naming it.
void share_instance(decl_node* instance, decl_node* entity, decl_node* architecture,
                    stmt_record* statements) {
    // The merge happens at the first shared instance and the flag keeps it from happening again.
    // instance_region and copy_statements read the same flag, because a merged architecture
    // already holds the entity's declarations and statements and would otherwise receive them
    // twice.
    if (!(architecture->flags & flag_merged)) {
        decl_list* merged = new_decl_list();
        append_cells(merged, ident_scope(entity));
        append_cells(merged, ident_scope(architecture));
        architecture->as<architecture_payload>()->region = merged;
        // A statement list begins with a head record that is no statement, so the entity's list is
        // joined from its second record on. An architecture without a list gets nothing joined.
        if (stmt_record* last = last_statement(statements_of(architecture))) {
            stmt_record* own = statements_of(entity);
            last->next = own ? own->next : nullptr;
        }
        entity->flags |= flag_merged;
        architecture->flags |= flag_merged;
        scan_pass1(merged, statements_of(architecture));
    }
    decl_node* block = new_block(instance->name, block_for_instance);
    auto* b = block->as<block_payload>();
    b->generic_map = instance->as<instance_payload>()->generic_map;
    b->port_map = instance->as<instance_payload>()->port_map;
    auto* o = alloc_record<instance_block_operands>();
    o->node = architecture;
    o->block = block;
    o->instance = instance;
    insert_stmt(statements, new_statement(op_shared_instance, o, instance));
}

// Levels 0 and 2: a block statement of its own.
void block_instance(decl_list* region, decl_node* instance, decl_node* entity,
                    decl_node* architecture, stmt_record* statements) {
    int level = elab().options.level;
    decl_node* block = new_block(instance->name, block_for_instance);
    block->flags |= architecture->flags & (unit_flag::vital_level0 | unit_flag::vital_level1);
    auto* b = block->as<block_payload>();
    auto* ip = instance->as<instance_payload>();
    b->generic_map = ip->generic_map;
    b->port_map = ip->port_map;
    add_decl(region, block);

    auto* e = entity->as<entity_payload>();
    // The destructor clears the state on every way out of the function, so copied_entity does not
    // outlive this instance.
    struct CopiedEntity {
        explicit CopiedEntity(decl_node* entity) { elab().state.copied_entity = entity; }
        ~CopiedEntity() { elab().state.copied_entity = nullptr; }
    } copied(entity);
    int own = 0;
    decl_list* copy = copy_decl_list(instance_region(entity, architecture, &own), true);
    stmt_record* body;
    // At level 0 only the declarations are copied and the body becomes a single kept-instance
    // statement naming the architecture. The other branch copies the statements too; besides level
    // 2 it serves level 1 for architectures that may not be shared.
    if (level == 0) {
        mark_locals(copy);
        b->generics = copy_name_list(e->generics);
        b->ports = copy_name_list(e->ports);
        copy_subtypes_list(copy);
        copy_instance_nodes(copy);
        keep_own_cells(copy, own);
        b->region = copy_marked_list(copy);
        // keep_own_cells has cut the ports and generics from the list, so copy_marked_list did not
        // meet them. Their marks are cleared here, since the nodes belong to the entity and are
        // copied again for its next instance.
        for (item_cell* lists : {e->generics, e->ports})
            for (item_cell* i = lists; i; i = i->next)
                if (i->node) clear_copy_marks(i->node);
        block->flags |= block_level0;
        // The inner block receives the port map alone; the generic map stays with the outer block,
        // where generic_map_of looks for it.
        decl_node* kept = new_block(instance->name, block_for_instance | block_kept_instance);
        kept->as<block_payload>()->port_map = b->port_map;
        auto* k = alloc_record<node_pair_operands>();
        k->first = kept;
        k->second = architecture;
        body = alloc_record<stmt_record>();
        insert_stmt(body, new_statement(op_kept_instance, k, instance));
    } else {
        mark_region(copy, true);
        b->generics = copy_name_list(e->generics);
        b->ports = copy_name_list(e->ports);
        copy_subtypes_list(copy);
        body = copy_statements(entity, architecture);
        copy_instance_nodes(copy);
        // Relinking comes before the trim so that it still covers the copied ports and generics at
        // the end of the list.
        relink_region(copy);
        keep_own_cells(copy, own);
        b->region = copy;
    }
    // Values go in before the scan and the binding below, so that both see constants where an
    // actual was static.
    give_generic_values(b->generics, b->generic_map);

    auto* o = alloc_record<block_operands>();
    o->block = block;
    o->node = instance;
    o->body = body;
    stmt_record* block_statement = new_statement(op_block, o, instance);

    elab_unit* unit = new_code_unit(block, body);
    unit->origin = instance->origin;
    // The new region has to be in scope while its nested instances are bound and its statements
    // scanned. The unit made above exists by then because add_components takes the statements from
    // it.
    push_scope(b->region, block);
    add_components(b->region, unit);
    scan_pass1(b->region, body);
    pop_scope();
    insert_stmt(statements, block_statement);
}

}  // namespace

namespace {

// Constants the analyzer could not fold because their values depend on
// generics are folded by pass 3; an actual naming one is read before that,
// while the instance is copied, so they are folded here.
void fold_named_constants(expr_node* e) {
    if (!e) return;
    if (e->op == 0) {
        fold_constant(e->operand);
        return;
    }
    fold_named_constants(e->left);
    fold_named_constants(e->right);
}

}  // namespace

bool give_default_value(decl_node* g) {
    // A node that is already a constant is accepted as well. Without a static default the result
    // is false and the node is unchanged.
    if (!g || !g->payload || (g->kind != kind_generic_constant && g->kind != kind_constant)) return false;
    expr_node* initial = g->as<value_record>()->expr;
    return initial && set_constant_value(g, static_value(copy_expr(initial)));
}

value_record* static_actual_value(decl_node* a) {
    if (!a || !a->payload || a->kind != kind_association) return nullptr;
    auto* p = a->as<association_payload>();
    expr_node* actual = nullptr;
    if (p->actual_kind == 0 && p->actual_name)
        actual = new_leaf(p->actual_name);
    else if (p->actual_kind == 2 && p->actual_expr)
        actual = copy_expr(p->actual_expr);
    // Given an enclosing constant N of W + 1 with W already 7, the actual N * 2 has no value until
    // N itself is folded to 8; after that it gives 16. An open association has left actual null,
    // which passes through to a null result.
    fold_named_constants(actual);
    return actual ? static_value(actual) : nullptr;
}

bool give_generic_value(decl_node* g, decl_node* a) {
    if (!g || (g->kind != kind_generic_constant && g->kind != kind_constant)) return false;
    // False leaves the generic as it was; copy_ports relies on that answer to turn it into a port
    // instead.
    return set_constant_value(g, static_actual_value(a));
}

stmt_record* statements_of(decl_node* node) {
    elab_unit* u = find_unit_of_node(node);
    return u ? u->statements : nullptr;
}

decl_list* instance_region(decl_node* entity, decl_node* architecture, int* own_count) {
    decl_list* region = new_decl_list();
    append_cells(region, ident_scope(architecture));
    // A shared architecture holds the entity's declarations already.
    if (!(architecture->flags & flag_merged)) append_cells(region, ident_scope(entity));
    // The count is taken before ports and generics are added, which puts them behind the cells to
    // keep. With 3 declarations in the architecture, 2 in the entity, 4 ports and 1 generic, the
    // list has 10 cells and the count is 5.
    int count = 0;
    for (decl_cell* c = region->first; c; c = c->next) ++count;
    *own_count = count;
    auto* e = entity->as<entity_payload>();
    append_items(region, e->ports);
    append_items(region, e->generics);
    return region;
}

void keep_own_cells(decl_list* region, int count) {
    // A count of 0 empties the list, and one beyond its end leaves it whole.
    decl_cell** link = &region->first;
    for (int i = 0; i < count && *link; ++i) link = &(*link)->next;
    *link = nullptr;
}

stmt_record* copy_statements(decl_node* entity, decl_node* architecture) {
    stmt_record* body = copy_body(statements_of(architecture));
    if (architecture->flags & flag_merged) return body;
    // The entity's statements are copied as a list of their own and joined behind its head record,
    // so the original lists stay separate.
    if (stmt_record* last = last_statement(body)) {
        stmt_record* entity_part = copy_body(statements_of(entity));
        last->next = entity_part ? entity_part->next : nullptr;
    }
    return body;
}

void add_components(decl_list* region, elab_unit* unit) {
    stmt_record* statements = unit ? unit->statements : nullptr;
    bind_instances(region, statements);
    bind_nested_instances(statements);
}

namespace {

// An architecture of another object file than its entity names the
// entity's generics and ports through the entity's file, which must be
// loaded before the instance is elaborated: its entry goes first.
void pend_entity_file(decl_node* entity, decl_node* architecture) {
    // Origin 0 is the file being processed, which needs no loading; an entity in the
    // architecture's own file comes in with it.
    if (entity->origin == 0 || entity->origin == architecture->origin || is_loaded(entity->origin))
        return;
    if (!is_pending(entity)) add_pending(entity);
}

}  // namespace

void bind_instances(decl_list* region, stmt_record* statements) {
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* instance = c->node;
        if (!instance || instance->kind != kind_instance || !instance->payload) continue;
        binding_record* b = binding_of(instance);
        if (!b || !b->entity) {
            set_instance_context(instance);
            print_error(format_message("C0183 : Instance %s is not fully bound",
                                       get_name(instance->name)));
            clear_context();
            continue;
        }
        // The time is noted before a configuration's binding is rewritten below, while the origin
        // is still the configuration's own.
        note_unit_time(b->entity->origin);
        if (b->entity->kind == kind_configuration) {
            decl_node* configured = make_extern_block_config(b->entity);
            if (!configured) continue;
            // The binding is rewritten to the configured copy and its entity, so from here on it
            // looks like a plain entity binding. copy_local_insts depends on this, and a second
            // pass does not configure again.
            b->architecture = configured;
            b->entity = configured->as<architecture_payload>()->entity;
        } else if (b->entity->kind != kind_entity) {
            fatal("C0034 : Internal error in add_components");
        }
        decl_node* architecture = architecture_of(b);
        if (!architecture) {
            print_error(format_message("C0237 : Architecture of %s not found",
                                       get_name(b->entity->name)));
            continue;
        }
        pend_entity_file(b->entity, architecture);
        // One entry serves all instances of the region bound to this architecture, because
        // copy_local_insts walks the whole region. Three instances of one architecture therefore
        // queue it once, while the same architecture used in another region gets a second entry.
        if (!is_pending_instance(architecture, region, statements)) {
            pending_unit* p = add_pending(architecture);
            p->region = region;
            p->statements = statements;
        }
    }
}

void bind_nested_instances(stmt_record* statements) {
    // The walk starts behind the head record; a null list is simply empty.
    for (stmt_record* s = statements ? statements->next : nullptr; s; s = s->next) {
        if (s->opcode == op_generate) {
            auto* o = s->as<loop_operands>();
            if (o->node && o->node->payload && o->node->kind == kind_generate) {
                bind_instances(o->node->as<generate_payload>()->region, o->body);
                bind_nested_instances(o->body);
            }
        } else if (s->opcode == op_block) {
            auto* o = s->as<block_operands>();
            if (o->block && o->block->payload && o->block->kind == kind_block) {
                bind_instances(o->block->as<block_payload>()->region, o->body);
                bind_nested_instances(o->body);
            }
        }
    }
}

void copy_local_insts(decl_list* region, decl_node* architecture, stmt_record* statements) {
    decl_node* wanted = resolve_unit_node(architecture);
    // block_instance adds blocks to this same region during the walk; they are not instances, so
    // the kind test passes over them.
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* instance = c->node;
        if (!instance || instance->kind != kind_instance || !instance->payload) continue;
        binding_record* b = binding_of(instance);
        if (!b || !b->entity) continue;
        decl_node* bound = architecture_of(b);
        // The same architecture may be reached through different nodes, so resolved nodes are
        // compared when the pointers differ.
        if (!bound || (bound != architecture && resolve_unit_node(bound) != wanted)) continue;
        if (b->entity->kind != kind_entity) fatal("C0034 : Internal error in copy_local_insts");
        decl_node* entity = resolve_unit_node(b->entity);
        decl_node* a = wanted;
        b->architecture = a;
        if (!entity->payload || !a->payload || !find_unit_of_node(a)) continue;
        set_instance_context(instance);
        // Open port actuals are completed before the expansion, because both ways of expanding
        // hand this port map on to the new block.
        make_open_actuals(region, instance->as<instance_payload>()->port_map,
                          entity->as<entity_payload>()->ports);
        // Sharing needs level 1 and an architecture not flagged against it; otherwise the instance
        // gets contents of its own.
        if (elab().options.level == 1 && !(a->flags & flag_not_shareable))
            share_instance(instance, entity, a, statements);
        else
            block_instance(region, instance, entity, a, statements);
        bind_context_packages(entity, a);
        clear_context();
    }
}

}  // namespace tarn::elab
