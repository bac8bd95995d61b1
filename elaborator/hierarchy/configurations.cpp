/*
 * Builds a configured copy of an architecture from the item tree of a configuration. The copy's
 * declaration regions first take in the component configurations, which replace existing
 * specifications or are merged into them; only then does a walk over the regions give instances
 * their specification and have their maps rewritten. The two steps are linked by
 * flag_from_configuration: binding sets it, the instance walk looks for it, and it is cleared at
 * the end. Nested items of a component configuration start the same process again for the
 * architecture below it.
 */
#include "elaborator/hierarchy/configurations.h"

#include <string>
#include <vector>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/hierarchy/mapping.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"

namespace tarn::elab {

namespace {

// A specification that comes from a configuration declaration.
constexpr std::uint32_t flag_from_configuration = 0x1000;

// Kept for the message context of apply_configuration. Nested calls of configure_architecture pass
// id_anonymous and so leave the outer configuration's name in place.
std::string& configuration_name() {
    static std::string name;
    return name;
}

int form_of(const decl_node* spec) { return static_cast<int>(spec->flags & spec_flag::form_mask); }

// Doubles as the test for a specification: null, another kind of node or a node without payload
// all give null.
config_spec_payload* spec_of(decl_node* node) {
    return node && node->kind == kind_config_spec && node->payload
               ? node->as<config_spec_payload>()
               : nullptr;
}

// Compared by name, so two different nodes declaring the same component match. A specification
// without a component matches nothing.
bool same_component(config_spec_payload* a, config_spec_payload* b) {
    return a->component && b->component && a->component->name == b->component->name;
}

bool names_label(config_spec_payload* k, int label) {
    for (label_cell* l = k->instances; l; l = l->next)
        if (l->name == label) return true;
    return false;
}

// The labels of `s` that `k` does not name; none left: -1.
int drop_labels(decl_node* s, config_spec_payload* k) {
    // With labels u1, u2, u3 in `s` and u2 in `k`, the list becomes u1, u3 and the result is 2.
    auto* p = s->as<config_spec_payload>();
    label_cell* kept = nullptr;
    label_cell** tail = &kept;
    int count = 0;
    for (label_cell* l = p->instances; l; l = l->next) {
        if (names_label(k, l->name)) continue;
        // Kept labels go into new cells because the old ones still belong to the list of the node
        // `s` was copied from.
        auto* cell = alloc_record<label_cell>();
        cell->name = l->name;
        *tail = cell;
        tail = &cell->next;
        ++count;
    }
    p->instances = kept;
    // The result counts the labels kept; unbind_specs takes 0 as the sign that the specification
    // covers no instance any more.
    return count;
}

// Removes from the region what the component configuration K overrides.
void unbind_specs(decl_list* region, decl_node* k) {
    config_spec_payload* kp = spec_of(k);
    int kform = form_of(k);
    // `link` points at the pointer leading to the current cell, so removing a cell, even the
    // first, is one assignment and the walk stays on the same link.
    for (decl_cell** link = &region->first; *link;) {
        decl_node* s = (*link)->node;
        config_spec_payload* sp = s == k ? nullptr : spec_of(s);
        bool remove = false;
        if (sp && same_component(sp, kp)) {
            // A specification without an entity gives way to K more easily: in the `others` and
            // `all` cases below it is removed whatever the form of K.
            bool unbound = !sp->binding || !sp->binding->entity;
            switch (form_of(s)) {
            // K for `all` or `others` replaces this one. A K naming labels leaves it, if bound, to
            // serve the instances K does not name.
            case spec_flag::others: remove = kform != spec_flag::named || unbound; break;
            // A bound `all` gives way only to another `all`; a K with labels or `others` leaves it
            // in the region.
            case spec_flag::all: remove = kform == spec_flag::all || unbound; break;
            default:
                if (kform == spec_flag::all) {
                    remove = true;
                } else if (kform == spec_flag::named) {
                    // For u1, u2 against a K naming u1, the copy keeps u2 and stays. Against a K
                    // naming both, nothing is left and the cell goes.
                    decl_node* own = fresh_node(s);  // the source keeps its labels
                    (*link)->node = own;
                    remove = drop_labels(own, kp) == 0;
                }
                break;
            }
        }
        if (remove)
            *link = (*link)->next;
        else
            link = &(*link)->next;
    }
}

// Null also when the association names no formal, that is, when it stands by position.
formal_record* formal_of(decl_node* association) {
    return association && association->kind == kind_association && association->payload
               ? association->as<association_payload>()->formal
               : nullptr;
}

// The association of a map that stands for `formal` (by name or position).
item_cell* association_for(item_cell* map, item_cell* formals, decl_node* formal) {
    // `i` advances with each cell, named or not, since find_assoc needs the place in the map for
    // associations without a formal.
    int i = 0;
    for (item_cell* c = map; c; c = c->next, ++i)
        if (find_assoc(formals, c->node, i) == formal) return c;
    return nullptr;
}

// Adds the associations of `incoming` to `target`, matching them through the component's formals.
// A faulty association is reported and skipped, and the rest are still merged.
void merge_map(item_cell*& target, item_cell* incoming, item_cell* formals, decl_node* component,
               bool ports) {
    int position = 0;
    for (item_cell* c = incoming; c; c = c->next, ++position) {
        decl_node* formal = find_assoc(formals, c->node, position);
        if (!formal) {
            formal_record* f = formal_of(c->node);
            // A named formal that was not found is an unknown name; without a name, the position
            // has no formal in the component.
            if (f && f->name > 0)
                print_error(format_message("C0218 : %s is not a formal of component %s",
                                           get_name(f->name), get_name(component->name)));
            else
                print_error(format_message(
                    "C0219 : binding indication contains more actuals then formals in component %s",
                    get_name(component->name)));
            continue;
        }
        item_cell* old = association_for(target, formals, formal);
        // The primary binding says nothing about this formal: the new association is put at the
        // head of the target map.
        if (!old) {
            auto* cell = alloc_record<item_cell>();
            cell->node = c->node;
            cell->next = target;
            target = cell;
            continue;
        }
        // Kind 3 is an open actual. A port may be given an actual only if it was open so far,
        // while a generic may be given a new value at any time.
        bool open = old->node && old->node->payload &&
                    old->node->as<association_payload>()->actual_kind == 3;
        if (ports && !open) {
            print_error(format_message(
                "C0220 : Formal port %s cannot be rebound in incremental binding of %s",
                get_name(formal->name), get_name(component->name)));
            continue;
        }
        old->node = c->node;
    }
}

// `s` has to be a fresh node, which both callers see to, because its binding and flags are changed
// here.
void merge_binding(decl_node* s, decl_node* k) {
    config_spec_payload* sp = spec_of(s);
    config_spec_payload* kp = spec_of(k);
    // Without both bindings and the component's formals there is nothing to merge; `s` then stays
    // unflagged and configured_spec passes over it.
    if (!sp->binding || !kp->binding || !sp->component || !sp->component->payload) return;
    auto* component = sp->component->as<component_payload>();
    // Starting from the binding of `s` keeps its entity and every association that `k` does not
    // mention.
    auto* merged = alloc_record<binding_record>();
    *merged = *sp->binding;
    merge_map(merged->generic_map, kp->binding->generic_map, component->generics, sp->component,
              false);
    merge_map(merged->port_map, kp->binding->port_map, component->ports, sp->component, true);
    sp->binding = merged;
    s->flags |= flag_from_configuration;
}

// Handles a K that has a binding but no entity: K itself is not added to the region, its maps are
// merged into the specifications already there.
void incremental_binding(decl_list* region, decl_node* k) {
    config_spec_payload* kp = spec_of(k);
    int kform = form_of(k);
    if (kform == spec_flag::others) {
        print_error("C0217 : Cannot apply incremental binding to others");
        return;
    }
    for (decl_cell* c = region->first; c; c = c->next) {
        config_spec_payload* sp = c->node == k ? nullptr : spec_of(c->node);
        if (!sp || !same_component(sp, kp)) continue;
        if (kform == spec_flag::all) {
            c->node = fresh_node(c->node);
            merge_binding(c->node, k);
            continue;
        }
        // An `all` or `others` specification is not limited to the labels K names, so changing it
        // could affect further instances; the whole merge stops here.
        if (form_of(c->node) != spec_flag::named) {
            print_error("C0216 : Cannot apply incremental binding to a partial primary binding");
            return;
        }
        int named = 0;
        int total = 0;
        // names_label adds 1 for each label that K covers, so `named` equals `total` only if K
        // covers the entire specification.
        for (label_cell* l = sp->instances; l; l = l->next, ++total) named += names_label(kp, l->name);
        if (named == 0) continue;
        // For example, a specification for u1, u2 and a K naming only u1 give 1 of 2. It is left
        // unchanged, and later specifications are still tried.
        if (named != total) {
            print_error("C0216 : Cannot apply incremental binding to a partial primary binding");
            continue;
        }
        c->node = fresh_node(c->node);
        merge_binding(c->node, k);
    }
}

}  // namespace

// Associates each declaration with itself as a named actual (kind 0). No formal is set here, so
// the result goes by position; cells without a node are left out.
item_cell* make_assocs(item_cell* declarations) {
    item_cell* out = nullptr;
    item_cell** tail = &out;
    for (item_cell* d = declarations; d; d = d->next) {
        if (!d->node) continue;
        decl_node* a = new_anon_node(kind_association);
        auto* p = a->as<association_payload>();
        p->actual_kind = 0;
        p->actual_name = d->node;
        auto* cell = alloc_record<item_cell>();
        cell->node = a;
        *tail = cell;
        tail = &cell->next;
    }
    return out;
}

// By name: an entity's formals need not be in the component's order.
item_cell* make_named_assocs(item_cell* declarations) {
    item_cell* out = make_assocs(declarations);
    for (item_cell* c = out; c; c = c->next) {
        auto* p = c->node->as<association_payload>();
        // Formal and actual get the same name: a component port p yields the association p => p.
        p->formal = alloc_record<formal_record>();
        p->formal->name = p->actual_name->name;
    }
    return out;
}

namespace {

void prepend(decl_list* region, decl_node* node) { add_decl(region, node); }

// Declared ahead because configure_block calls it for the component configurations among its
// items.
decl_node* configure_component(config_item* item, decl_list* region);

// Component configurations of an inner block go into that block's region.
void configure_block(config_item* block) {
    decl_list* region = owned_region(block->node);
    if (!region) return;
    for (config_item* item = block->nested; item; item = item->next) {
        // An item holding a specification configures components; any other item is taken as a
        // block nested further down.
        if (spec_of(item->node))
            configure_component(item, region);
        else
            configure_block(item);
    }
}

decl_node* configure_component(config_item* item, decl_list* region) {
    decl_node* k = item->node;
    config_spec_payload* kp = spec_of(k);
    // An entity makes this a full binding that displaces older ones. A binding without one is
    // incremental, and with no binding at all the region stays as it is.
    bool binds_entity = kp->binding && kp->binding->entity;
    if (binds_entity) {
        unbind_specs(region, k);
        // Without the flag configured_spec would not consider K.
        k->flags |= flag_from_configuration;
        prepend(region, k);
    } else if (kp->binding) {
        incremental_binding(region, k);
    }
    if (item->nested && kp->binding) {
        // The nested items configure the inside of the bound entity, so K's binding now points to
        // the configured copy of that architecture.
        if (decl_node* a = configure_architecture(id_anonymous, item->nested))
            kp->binding->architecture = a;
    }
    return k;
}

// The specification of a configuration that applies to an instance: one
// naming its label, else one for `all`, else one for `others`, searched
// from the innermost region out. Instances no configuration item names keep
// the binding of their analysis.
decl_node* configured_spec(const std::vector<decl_list*>& regions, int label, int component) {
    decl_node* best[3] = {nullptr, nullptr, nullptr};  // named, all, others
    for (auto r = regions.rbegin(); r != regions.rend(); ++r) {
        for (decl_cell* c = (*r)->first; c; c = c->next) {
            config_spec_payload* p = spec_of(c->node);
            // Specifications that were in the source architecture lack the flag and are skipped,
            // as are those for other components.
            if (!p || !(c->node->flags & flag_from_configuration) || !p->component ||
                p->component->name != component || !p->binding)
                continue;
            int form = form_of(c->node);
            // Within a region the first match of each form wins.
            if (form == spec_flag::named && names_label(p, label) && !best[0]) best[0] = c->node;
            if (form == spec_flag::all && !best[1]) best[1] = c->node;
            if (form == spec_flag::others && !best[2]) best[2] = c->node;
        }
        // Checked after each region, so an `others` in an inner block wins over a specification in
        // an outer region that names the label.
        for (decl_node* found : best)
            if (found) return found;
    }
    return nullptr;
}

// The entity a binding names: its entity, or a configuration's.
decl_node* bound_entity(binding_record* b) {
    decl_node* target = b->entity;
    if (!target || target->kind != kind_configuration) return target;
    // An architecture already set in the binding decides; otherwise the entity comes from the
    // architecture at the top of the configuration's own block item. Null if neither leads to one.
    if (b->architecture && b->architecture->kind == kind_architecture && b->architecture->payload)
        return b->architecture->as<architecture_payload>()->entity;
    config_item* top = target->payload ? target->as<configuration_payload>()->block_config : nullptr;
    decl_node* architecture = top ? top->node : nullptr;
    return architecture && architecture->kind == kind_architecture && architecture->payload
               ? architecture->as<architecture_payload>()->entity
               : nullptr;
}

// Every instance of the region takes the specification that applies to it;
// one bound by the configuration has its maps rewritten for the entity.
void apply_configuration(decl_list* region, std::vector<decl_list*>& regions) {
    if (!region) return;
    // `regions` is a stack of the enclosing regions, outermost first, which configured_spec reads
    // from the back. Each push needs the pop at the end, or siblings would see this region's
    // specifications.
    regions.push_back(region);
    for (decl_cell* c = region->first; c; c = c->next) {
        decl_node* n = c->node;
        if (!n || !n->payload) continue;
        if (n->kind == kind_block || n->kind == kind_generate || n->kind == kind_region_holder) {
            apply_configuration(owned_region(n), regions);
            continue;
        }
        if (n->kind != kind_instance) continue;
        auto* ip = n->as<instance_payload>();
        decl_node* spec = configured_spec(regions, n->name,
                                          ip->component ? ip->component->name : id_anonymous);
        if (!spec) continue;
        // Messages issued while the maps are rewritten carry this context; it is cleared after
        // each instance.
        elab().diagnostics.context_text =
            format_message("%s(%d): Configuration %s", get_name(elab().units.statements_file),
                           ip->source_line, configuration_name().c_str());
        // The instance is changed on a copy put into this region's cell, so `ip` has to be fetched
        // again from the copy.
        decl_node* instance = fresh_node(n);
        c->node = instance;
        ip = instance->as<instance_payload>();
        // Read before config_spec is overwritten below: the mapping calls need the earlier
        // specification too.
        decl_node* previous = ip->config_spec;
        binding_record* b = spec->as<config_spec_payload>()->binding;
        decl_node* component = spec->as<config_spec_payload>()->component;
        auto* k = component && component->kind == kind_component && component->payload
                      ? component->as<component_payload>()
                      : nullptr;
        // A missing map defaults to each formal associated with its namesake. It is stored in the
        // binding, so later instances with the same specification reuse it.
        if (!b->generic_map && k) b->generic_map = make_named_assocs(k->generics);
        if (!b->port_map && k) b->port_map = make_named_assocs(k->ports);
        ip->config_spec = spec;
        if (spec->flags & flag_from_configuration) {
            decl_node* entity = bound_entity(b);
            std::string label = get_name(instance->name);
            map_instance_ports(instance, spec, entity, previous, label.c_str());
            map_instance_generics(instance, spec, entity, previous);
        }
        elab().diagnostics.context_text.clear();
    }
    regions.pop_back();
}

// Has to run after apply_configuration, which recognizes configured specifications by this flag
// alone.
void clear_configuration_flags(decl_list* region) {
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next)
        if (spec_of(c->node)) c->node->flags &= ~flag_from_configuration;
}

}  // namespace

decl_node* configure_architecture(int name, config_item* block) {
    if (name != id_anonymous) configuration_name() = get_name(name);
    decl_node* architecture = block ? block->node : nullptr;
    if (!architecture || architecture->kind != kind_architecture)
        fatal("C0034 : Internal error in make_extern_block_config");
    elab_unit* unit = find_unit_of_node(resolve_unit_node(architecture));
    // The unit may not be loaded yet: its origin is loaded and the lookup repeated, and a second
    // failure is fatal.
    if (!unit) {
        note_unit_time(architecture->origin);
        load_origin(architecture->origin);
        unit = find_unit_of_node(resolve_unit_node(architecture));
        if (!unit) fatal("C0034 : Internal error in make_extern_block_config");
    }
    decl_node* source = unit->node;
    decl_node* copy = fresh_node(source);
    auto* a = copy->as<architecture_payload>();
    decl_list* region = new_decl_list();
    // A list of its own lets specifications and instances be replaced here while the source
    // architecture keeps its list.
    region->first = copy_list(a->region ? a->region->first : nullptr);
    a->region = region;
    // The copy becomes a unit of its own that takes over the statements and origin of the source
    // unit.
    elab_unit* copied = new_code_unit(copy, unit->statements);
    copied->origin = unit->origin;
    add_code_unit(copied);
    // All items are worked in before any instance is looked at, since a later item can still
    // replace or narrow an earlier specification.
    for (config_item* item = block->nested; item; item = item->next) {
        if (spec_of(item->node))
            configure_component(item, region);
        else
            configure_block(item);
    }
    std::vector<decl_list*> regions;
    apply_configuration(region, regions);
    clear_configuration_flags(region);
    return copy;
}

// Returns the configured copy of the architecture, or null when no declaration with a block
// configuration is found.
decl_node* make_extern_block_config(decl_node* configuration) {
    decl_node* loaded = configuration;
    if (!loaded->payload || !loaded->as<configuration_payload>()->block_config) {
        // A configuration of another object file: its declaration there.
        decl_node* found = nullptr;
        for (decl_cell* c = load_origin(configuration->origin)->first; c && !found; c = c->next)
            if (c->node && c->node->kind == kind_configuration &&
                c->node->name == configuration->name && c->node->payload)
                found = c->node;
        loaded = found;
    }
    // `loaded` is null here if the origin holds no configuration of that name with a payload.
    if (!loaded || !loaded->as<configuration_payload>()->block_config) return nullptr;
    return configure_architecture(loaded->name, loaded->as<configuration_payload>()->block_config);
}

}  // namespace tarn::elab
