/*
 * Stores the delays and timing checks of an SDF file in the generic maps of an elaborated design.
 * annotate_sdf reads the file, works out the settings and hands each cell to annotate_cell, which
 * finds the statements the cell describes and gets a target node for them. Annotator then derives
 * a generic name for an entry and passes it with its ports and values to SdfValues, which does the
 * writing. One StatementIndex serves all cells of a file, so the statement lists must stay
 * unchanged until the last cell is done.
 */
#include "elaborator/annotation/sdf_annotation.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "elaborator/annotation/sdf_values.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"
#include "elaborator/walker/walker.h"
#include "sdf/readsdf.h"
#include "sdf/vital_names.h"

namespace tarn::elab {

namespace {

decl_node* block_node(const stmt_record* s) {
    if (!s || s->opcode != op_block || !s->operands) return nullptr;
    return static_cast<block_operands*>(s->operands)->block;
}

// A statement without a body gives null. StatementIndex::find and find_named both take null as an
// empty list, so a path that goes below such a statement simply finds nothing.
stmt_record* block_body(const stmt_record* s) {
    return s && s->opcode == op_block && s->operands ? static_cast<block_operands*>(s->operands)->body
                                                    : nullptr;
}

// The instance node of a statement made from an instance.
decl_node* instance_node(const stmt_record* s) {
    if (!s || !s->operands) return nullptr;
    decl_node* n = nullptr;
    if (s->opcode == op_block)
        n = static_cast<block_operands*>(s->operands)->node;
    else if (s->opcode == op_shared_instance)
        n = static_cast<instance_block_operands*>(s->operands)->instance;
    // The payload test lets callers read the instance_payload without checking again.
    return n && n->kind == kind_instance && n->payload ? n : nullptr;
}

// The block of an instance statement that names the shared architecture:
// it has the instance's name and the maps this statement uses.
decl_node* shared_block(const stmt_record* s) {
    if (!s || s->opcode != op_shared_instance || !s->operands) return nullptr;
    decl_node* block = static_cast<instance_block_operands*>(s->operands)->block;
    return block && block->kind == kind_block && block->payload ? block : nullptr;
}

// A block statement named `name`, or with `instances`, an instance statement.
bool names_statement(const stmt_record* s, int name, bool instances) {
    if (decl_node* block = block_node(s)) return block->name == name;
    if (!instances) return false;
    if (decl_node* block = shared_block(s)) return block->name == name;
    return false;
}

stmt_record* find_named(stmt_record* head, int name, bool instances) {
    // The search starts after the head, which is only a handle for the list and is never compared
    // with the name.
    for (stmt_record* s = head ? head->next : nullptr; s; s = s->next)
        if (names_statement(s, name, instances)) return s;
    return nullptr;
}

// The statements of the lists an SDF file names, by name: a file names
// thousands of instances of one list, which a walk per name makes
// quadratic. Each list is indexed the first time it is searched; the
// statement lists do not change while a file is annotated.
class StatementIndex {
public:
    // A list is scanned once, on its first lookup. Later lookups, also those of absent names, cost
    // one hash probe.
    stmt_record* find(stmt_record* head, int name, bool instances) {
        if (!head) return nullptr;
        auto [at, added] = lists_.try_emplace(head);
        if (added) fill(at->second, head);
        const auto& names = instances ? at->second.any : at->second.blocks;
        auto found = names.find(name);
        return found == names.end() ? nullptr : found->second;
    }

private:
    struct list_names {
        std::unordered_map<int, stmt_record*> blocks;  // block statements
        std::unordered_map<int, stmt_record*> any;     // block and instance statements
    };

    // The first statement of each name wins, as a walk would find it.
    static void fill(list_names& names, stmt_record* head) {
        for (stmt_record* s = head->next; s; s = s->next) {
            if (decl_node* block = block_node(s)) {
                names.blocks.try_emplace(block->name, s);
                names.any.try_emplace(block->name, s);
            } else if (decl_node* block = shared_block(s)) {
                // An instance statement enters only this map. With an instance u1 ahead of a block
                // u1, any gives the instance while blocks gives the block.
                names.any.try_emplace(block->name, s);
            }
        }
    }

    // Keyed by the address of the list head, so a list changed after its first search would still
    // give the old answers.
    std::unordered_map<stmt_record*, list_names> lists_;
};

stmt_record* find_path(StatementIndex& index, stmt_record* statements, const sdf_hier_name& path) {
    const std::vector<sdf_ident>& elements = path.elements;
    if (elements.empty()) return nullptr;
    if (elements.size() == 1) return index.find(statements, elements[0].name, true);
    // The first element of a longer path must be a block statement, since the search has to go
    // down into its body. For a.b.c, a is looked up among the blocks, b in the body of a and c in
    // the body of b. If b is an instance statement, its body is null and so is the result.
    stmt_record* found = index.find(statements, elements[0].name, false);
    for (std::size_t i = 1; found && i < elements.size(); ++i)
        found = index.find(block_body(found), elements[i].name, true);
    return found;
}

// Applies the entries of one cell to one target after another. The cell is held by reference and
// must outlive this object.
class Annotator {
public:
    Annotator(SdfSettings settings, const sdf_cell& cell) : values_(settings), cell_(cell) {}

    // Entries are applied in the order they are stored. This matters because an ABSOLUTE value
    // overwrites what came before it and an INCREMENT value adds to it.
    void entries(decl_node* target) {
        for (const sdf_timing_spec& spec : cell_.timing_specs) {
            if (spec.kind == sdf_timing_spec_kind::delay)
                for (const sdf_deltype& d : spec.deltypes) delay_type(target, d);
            else
                for (const sdf_tchk_def& c : spec.checks) timing_check(target, c);
        }
    }

private:
    void delay_type(decl_node* target, const sdf_deltype& deltype) {
        // An unsupported kind is reported and left out, and the remaining entries of the cell are
        // still applied.
        switch (deltype.kind) {
        case sdf_deltype_kind::pathpulse:
            print_error("C0193 : PATHPULSE is not supported by VITAL 95");
            return;
        case sdf_deltype_kind::globalpathpulse:
            print_error("C0193 : GLOBALPATHPULSE is not supported by VITAL 95");
            return;
        case sdf_deltype_kind::absolute:
        case sdf_deltype_kind::increment: {
            sdf_mode mode =
                deltype.kind == sdf_deltype_kind::absolute ? sdf_mode::replace : sdf_mode::add;
            for (const sdf_del_def& d : deltype.definitions) delay_entry(target, d, mode);
            return;
        }
        }
    }

    void delay_entry(decl_node* target, const sdf_del_def& entry, sdf_mode mode) {
        if (entry.kind == sdf_del_kind::netdelay) {
            print_error("C0193 : NETDELAY is not supported by VITAL 95");
            return;
        }
        std::optional<std::string> name = delay_generic_name(cell_, entry);
        if (!name) return;
        const sdf_port_instance* first = nullptr;
        const sdf_port_instance* second = nullptr;
        // The order of the two ports counts: when both have an index, element_positions takes the
        // first as the outer dimension of the generic and the second as the inner one.
        switch (entry.kind) {
        case sdf_del_kind::iopath:
        case sdf_del_kind::cond:
            first = &entry.input.port;
            second = &entry.port.port;
            break;
        case sdf_del_kind::port: first = &entry.port.port; break;
        case sdf_del_kind::interconnect:
            first = &entry.source.port;
            second = &entry.port.port;
            break;
        case sdf_del_kind::device:
            // Without a port both pointers stay null. annotate_generic treats that as no index, so
            // the generic must then have a scalar type.
            if (entry.has_port) first = &entry.port.port;
            break;
        case sdf_del_kind::netdelay: break;
        }
        values_.annotate_delay_generic(get_name_id(*name), target, mode, first, second,
                                       entry.values);
    }

    void timing_check(decl_node* target, const sdf_tchk_def& check) {
        if (check.kind == sdf_tchk_kind::constraint) {
            print_error("C0193: TCHK contraint is not supported by VITAL 95");
            return;
        }
        std::optional<tchk_generic_names> names = tchk_generic_name(check);
        if (!names) return;
        const sdf_port_instance* first = &check.first_port.port.port;
        const sdf_port_instance* second =
            check.has_second_port ? &check.second_port.port.port : nullptr;
        values_.annotate_tchk_generic(get_name_id(names->first), target, first, second,
                                      check.first_value);
        // A check can yield two generic names. Both get the same ports and therefore the same
        // elements, but each has its own value.
        if (names->second)
            values_.annotate_tchk_generic(get_name_id(*names->second), target, first, second,
                                          check.second_value);
    }

    SdfValues values_;
    const sdf_cell& cell_;
};

std::string path_text(const sdf_hier_name& path) {
    std::string text;
    for (const sdf_ident& e : path.elements) {
        if (!text.empty()) text += '.';
        text += get_name(e.name);
    }
    return text;
}

// The CELLTYPE string without its double quotes, as a name id.
int celltype_name(const std::string& celltype) {
    std::string_view text = celltype;
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return get_name_id(text);
}

void annotate_cell(StatementIndex& index, stmt_record* statements, const sdf_cell& cell,
                   SdfSettings settings) {
    Annotator annotator(settings, cell);
    for (const sdf_instance& instance : cell.instances) {
        if (!instance.has_path) continue;
        if (instance.kind == sdf_instance_kind::wildcard) {
            int type = celltype_name(cell.celltype);
            // A wildcard is matched against the statements directly in this list, and the bodies
            // of blocks are not entered. Blocks made from instances match as well as instance
            // statements, because instantiated_unit accepts both.
            for (stmt_record* s = statements ? statements->next : nullptr; s; s = s->next)
                if (instantiated_unit(s) == type)
                    if (decl_node* target = annotation_target(s)) annotator.entries(target);
            continue;
        }
        stmt_record* found = find_path(index, statements, instance.path);
        if (!found) {
            print_warning("C0194: SDF instance " + path_text(instance.path) + " not found");
            continue;
        }
        // If the target is null, interface_of returns empty lists for it and a lookup for one of
        // its generics ends in the C0009 warning.
        annotator.entries(annotation_target(found));
    }
}

}  // namespace

// For an instance statement the result is a new node on each call, but its map pointers are those
// of the statement's own block. Values written through it therefore reach this statement's
// associations and not the maps of the shared instance node.
decl_node* annotation_target(const stmt_record* statement) {
    if (decl_node* block = block_node(statement)) return block;
    decl_node* block = shared_block(statement);
    decl_node* instance = instance_node(statement);
    if (!block || !instance) return nullptr;
    // The instance as this statement sees it: its unit, the statement's maps
    // (a copied statement has copied maps; the values must land in those).
    decl_node* view = new_named_node(block->name, kind_instance);
    auto* v = view->as<instance_payload>();
    auto* original = instance->as<instance_payload>();
    v->component = original->component;
    v->config_spec = original->config_spec;
    v->source_line = original->source_line;
    v->generic_map = block->as<block_payload>()->generic_map;
    v->port_map = block->as<block_payload>()->port_map;
    return view;
}

int instantiated_unit(const stmt_record* statement) {
    decl_node* instance = instance_node(statement);
    if (!instance || !instance->payload) return 0;
    auto* p = instance->as<instance_payload>();
    decl_node* unit = p->component;
    // An entity instantiated directly stands behind an anonymous component.
    if (unit && unit->name == id_anonymous && p->config_spec && p->config_spec->payload &&
        p->config_spec->kind == kind_config_spec)
        if (binding_record* b = p->config_spec->as<config_spec_payload>()->binding)
            unit = b->entity;
    // A binding without an entity leaves unit null and also gives 0.
    return unit ? unit->name : 0;
}

// The index is built for this one lookup, so a caller with many paths scans the lists again on
// each call.
stmt_record* find_cell_instance(stmt_record* statements, const sdf_hier_name& path) {
    StatementIndex index;
    return find_path(index, statements, path);
}

stmt_record* find_sdf_instance(stmt_record* statements, const std::string& path) {
    stmt_record* list = statements;
    std::size_t start = 0;
    // For top.u1 this looks up top and then u1 in its body. A doubled dot, or a dot at either end,
    // makes an empty piece that is skipped, so .top..u1 leads to the same list. Only block
    // statements match, as the search must continue in their bodies.
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        if (dot == std::string::npos) dot = path.size();
        if (dot > start) {
            stmt_record* block = find_named(list, get_name_id(path.substr(start, dot - start)), false);
            if (!block) fatal("C0195 : SDF instance path " + path + " not found");
            list = block_body(block);
        }
        start = dot + 1;
    }
    return list;
}

int annotate_sdf(stmt_record* statements, const std::string& file_name, int selection) {
    std::printf("Reading %s...\n\n", file_name.c_str());
    // Flushed so that the line is out before read_sdf starts its work.
    std::fflush(stdout);
    ElabDiagnostics& d = elab().diagnostics;
    // Errors counted before this call must not make it fail, so only growth of the count from here
    // on is tested.
    int errors = d.error_count;
    std::unique_ptr<sdf_delay_file> file = read_sdf(file_name);
    // The records are touched only when reading added no error.
    if (d.error_count == errors) {
        const sdf_header& header = file->header;
        SdfSettings settings = sdf_setup(selection, header.timescale ? &*header.timescale : nullptr);
        StatementIndex index;
        for (const sdf_cell& cell : file->cells) annotate_cell(index, statements, cell, settings);
    }
    // Errors raised while annotating also lead to 0, but values already stored by then stay in the
    // design.
    if (d.error_count != errors) return 0;
    if (file->header.design)
        std::printf("SDF design %s loaded.\n", file->header.design->c_str());
    else
        std::printf("SDF design loaded.\n");
    std::fflush(stdout);
    return 1;
}

}  // namespace tarn::elab
