/*
 * Writes the elaborated design as one image to the driver's output stream. write_image gathers the
 * units in a list, then writes the names, the declaration records and last the code section, whose
 * bodies are statement lists produced by dump_stmt. dump_stmt and dump_statement call each other
 * for nested lists, so the nesting in the stream follows that of the statements. The order of
 * steps matters: the statements are scanned for references before the tag that ends the
 * declarations, and the code section is written with renumbering switched off again.
 */
#include "elaborator/image/image_writer.h"

#include <string>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_file.h"
#include "core/object_writer.h"
#include "core/standard.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

void put(std::int32_t value) { put_code_int(value); }

// Each element is preceded by op_waveform_element and the list is closed by -1, so a null waveform
// is written as -1 alone. Two elements give tag, value, after, tag, value, after, -1.
void dump_waveform(waveform_element* w) {
    for (; w; w = w->next) {
        put(op_waveform_element);
        dump_expr(w->value);
        dump_expr(w->after);
    }
    put(-1);
}

void dump_node_name(decl_node* node) { dump_name(node); }

// Writes the operands alone; dump_stmt has already put the opcode and the line word. Single fields
// carry no tag, so the order of calls within a case is the format itself, and swapping two of them
// changes what the stream means.
void dump_statement(stmt_record* s) {
    switch (s->opcode) {
    case op_wait: {
        auto* o = s->as<wait_operands>();
        dump_name_list(o->sensitivity);
        dump_expr(o->condition);
        dump_expr(o->timeout);
        break;
    }
    case op_assertion: {
        auto* o = s->as<assertion_operands>();
        dump_expr(o->condition);
        dump_expr(o->report);
        dump_expr(o->severity);
        break;
    }
    case op_report: {
        auto* o = s->as<report_operands>();
        dump_expr(o->report);
        dump_expr(o->severity);
        break;
    }
    case op_signal_assignment: {
        auto* o = s->as<signal_assignment_operands>();
        put(o->delay);
        dump_expr(o->reject);
        dump_waveform(o->waveform);
        dump_node_name(o->target);
        break;
    }
    case op_variable_assignment:
    case op_next:
    case op_exit:
    case op_return: {
        // The four opcodes share one operand record, so each writes a node and then an expression,
        // whichever of the two it uses.
        auto* o = s->as<node_expr_operands>();
        dump_node_name(o->node);
        dump_expr(o->expr);
        break;
    }
    case op_procedure_call: {
        auto* o = s->as<call_operands>();
        dump_node_name(o->procedure);
        dump_name_list(o->associations);
        break;
    }
    case op_if: {
        // The first branch has no op_if tag of its own, because dump_stmt wrote that opcode for
        // the statement. An if with two branches gives condition, list, op_if, condition, list,
        // -1. A missing first branch still writes a null condition and an empty list, which keeps
        // the layout the same.
        auto* branch = s->as<if_branch>();
        dump_expr(branch ? branch->condition : nullptr);
        dump_stmt(branch ? branch->statements : nullptr);
        for (if_branch* b = branch ? branch->next : nullptr; b; b = b->next) {
            put(op_if);
            dump_expr(b->condition);
            dump_stmt(b->statements);
        }
        put(-1);
        break;
    }
    case op_case: {
        auto* o = s->as<case_operands>();
        dump_expr(o->selector);
        dump_node_name(o->selector_type);
        // Unlike the branches of an if, the first alternative is tagged too, so a case without
        // alternatives writes just -1 here.
        for (case_alternative* a = o->alternatives; a; a = a->next) {
            put(op_case_alternative);
            dump_choices(a->choices);
            dump_stmt(a->statements);
        }
        put(-1);
        break;
    }
    case op_process: {
        auto* o = s->as<process_operands>();
        dump_node_name(o->process);
        dump_name_list(o->sensitivity);
        dump_stmt(o->body);
        break;
    }
    case op_loop:
    case op_generate: {
        auto* o = s->as<loop_operands>();
        dump_node_name(o->node);
        dump_expr(o->condition);
        dump_node_name(o->parameter);
        dump_node_name(o->subtype);
        dump_stmt(o->body);
        break;
    }
    case op_block: {
        auto* o = s->as<block_operands>();
        dump_node_name(o->block);
        dump_node_name(o->node);
        dump_stmt(o->body);
        break;
    }
    case op_conditional_assignment: {
        auto* o = s->as<conditional_assignment_operands>();
        put(o->delay);
        dump_expr(o->reject);
        // The tag here opens one conditional waveform, and dump_waveform puts the same tag before
        // each element inside it. Position tells the levels apart: the inner -1 ends one waveform,
        // the outer -1 the whole list.
        for (conditional_waveform* w = o->waveforms; w; w = w->next) {
            put(op_waveform_element);
            dump_waveform(w->waveform);
            dump_expr(w->condition);
        }
        put(-1);
        dump_node_name(o->target);
        break;
    }
    case op_selected_assignment: {
        auto* o = s->as<selected_assignment_operands>();
        put(o->delay);
        dump_expr(o->reject);
        dump_expr(o->selector);
        // The target goes before the waveforms here, while the plain and the conditional signal
        // assignment write it after them.
        dump_node_name(o->target);
        for (selected_waveform* w = o->waveforms; w; w = w->next) {
            put(op_waveform_element);
            dump_waveform(w->waveform);
            dump_choices(w->choices);
        }
        put(-1);
        dump_node_name(o->selector_type);
        break;
    }
    case op_kept_instance: {
        auto* o = s->as<node_pair_operands>();
        dump_node_name(o->first);
        dump_node_name(o->second);
        dump_name_list(o->first && o->first->payload ? o->first->as<block_payload>()->port_map
                                                     : nullptr);
        break;
    }
    case op_shared_instance: {
        auto* o = s->as<instance_block_operands>();
        dump_node_name(o->node);
        // A block without payload gives two null lists, and a missing block gives id_anonymous as
        // its name, so the fields keep their number and order in each case.
        auto* b = o->block && o->block->payload ? o->block->as<block_payload>() : nullptr;
        dump_name_list(b ? b->generic_map : nullptr);
        dump_name_list(b ? b->port_map : nullptr);
        put(o->block ? o->block->name : id_anonymous);
        break;
    }
    // A new opcode needs either a case above or a place among those that dump_stmt skips.
    default: fatal("C0034 : Internal error in dump_stmt");
    }
}

// Pass 8: the declarations that only statements refer to.
void write_statement_references() {
    // Walks the statement lists that write_code_section writes later. A list added to the code
    // section belongs here too, or a declaration reached from that list alone is not found in this
    // pass.
    ElabState& s = elab().state;
    PassGuard guard(8);
    scan(s.top_entity->statements);
    scan(s.top_architecture->statements);
    for (auto* list : {&s.bodies_a, &s.bodies_b})
        for (elab_unit* u : *list) scan(u->statements);
}

// The package "global" over the root region, with the other loaded
// architectures and the collected bodies in front.
decl_node* make_global(std::int32_t library) {
    ElabContext& e = elab();
    ElabState& s = e.state;
    decl_list* region = s.root->node->as<entity_payload>()->region;
    decl_node* global = declare(lookup_name("global"), kind_package);
    // The package takes the root region itself, not a copy, so the declarations added below also
    // show up in the root entity's region.
    global->as<package_payload>()->region = region;
    global->origin = library;
    for (auto* list : {&s.bodies_a, &s.bodies_b})
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if ((*it)->node) add_decl(region, (*it)->node);
    // The top architecture is left out because write_image puts it in the unit list itself.
    for (elab_unit* u = e.units.first; u; u = u->next)
        if (u != s.top_architecture && u->node && u->node->kind == kind_architecture)
            add_decl(region, u->node);
    return global;
}

void write_code_section(decl_node* global) {
    ElabState& s = elab().state;
    put(code_package);
    dump_name(global);
    for (auto* list : {&s.bodies_a, &s.bodies_b}) {
        for (elab_unit* u : *list) {
            put(code_subprogram_body);
            put(0);
            dump_name(u->node);
            dump_stmt(u->statements);
        }
    }
    put(code_package_end);
    put(code_entity);
    dump_name(s.top_entity->node);
    dump_stmt(s.top_entity->statements);
    put(code_architecture);
    dump_name(s.top_architecture->node);
    dump_stmt(s.top_architecture->statements);
    put(code_end);
}

}  // namespace

int line_word(int file, int line) {
    if (line < 0) line = 0;
    if (line > 0xFFFF) line = 0xFFFF;
    if (file < 0 || file > 0xFFFF) file = 0;
    return static_cast<int>((static_cast<unsigned>(file) << 16) | static_cast<unsigned>(line));
}

void dump_stmt(stmt_record* head) {
    // The head is only an anchor and its own opcode is not written; a null head counts as an empty
    // list and gives -1 alone.
    for (stmt_record* s = head ? head->next : nullptr; s; s = s->next) {
        // These records leave no trace in the stream, so the number written can be smaller than
        // the length of the list.
        if (s->opcode == op_null || s->opcode == op_subprogram_body ||
            s->opcode == op_dropped_assignment)
            continue;
        put(s->opcode);
        put(line_word(s->file, s->line));
        dump_statement(s);
    }
    put(-1);
}

void write_design() { write_image(); }

void write_image() {
    ElabContext& e = elab();
    ElabState& s = e.state;
    CoreContext& c = e.core;
    std::string library = e.units.current_file;
    strip_extension(library);
    std::int32_t library_id = lookup_name(library);

    std::FILE* out = e.driver.output.stream();
    CurrentObjectFile object(out);
    CodeStreamSwitch stream(out);

    decl_list* units = new_decl_list();
    // The unit list must be the current scope before the entity and the architecture are added, as
    // add_to_scope is given no list.
    push_scope(units, nullptr);
    decl_node* global = make_global(library_id);
    auto* uses = alloc_record<use_item>();
    uses->package = global;
    decl_node* entity = s.top_entity->node;
    decl_node* architecture = s.top_architecture->node;
    // This replaces the entity's use list by a single item, the package made above.
    entity->as<entity_payload>()->uses = uses;
    add_to_scope(entity);
    add_to_scope(architecture);
    // A unit that already has a nonzero origin keeps it.
    for (decl_node* unit : {entity, architecture})
        if (unit->origin == 0) unit->origin = library_id;
    pop_scope();
    // The predefined packages follow the units, for their MARK records.
    decl_list listed{0, nullptr};
    for (decl_node* package : {standard().textio_package, standard().standard_package})
        if (package) add_decl(&listed, package);
    append_decls(units, &listed);

    // These settings have to be in place before the first name or record is written. Renumbering
    // is cleared again after the end tag, while the other two stay set when the function returns.
    c.renumbering = true;
    c.local_references = true;
    c.default_library = library_id;
    write_names();
    write_units(units, false);
    write_statement_references();
    put_code_int(tag_end_declarations);
    c.renumbering = false;
    write_code_section(global);
}

}  // namespace tarn::elab
