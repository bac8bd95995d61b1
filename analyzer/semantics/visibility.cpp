/*
 * Finds the declaration a name denotes by walking the scope frames, the open ones from the
 * innermost outward and then the use frames, and chooses among overloaded candidates. The plain
 * walk reads index buckets only, while the visible_all walk keeps list order and also reaches
 * declarations the index lacks; both pass over nodes still being defined. Overloads are weighed by
 * how near the top of the context type stack their type is accepted, so the answer depends on the
 * types pushed at the time of the call. Configuration specifications come either from a hash table
 * that build_spec_table fills or straight from the open regions.
 */
#include "analyzer/semantics/visibility.h"

#include <algorithm>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "core/signals_read.h"
#include "analyzer/semantics/type_relations.h"
#include "core/files.h"
#include "core/standard.h"

namespace tarn {

VisibilityState& visibility() { return analyzer().visibility; }

// ---------------------------------------------------------------- iteration

namespace {

// The first frame of a walk over `name`: the top open frame, else the top of
// the use-visibility stack.
template <class Iteration>
bool start_frame(Iteration& it, int name) {
    it.name = name;
    it.use_stack = false;
    it.frame = scopes().open_top;
    if (!it.frame) {
        it.use_stack = true;
        it.frame = scopes().use_top;
    }
    return it.frame != nullptr;
}

// The frame after `frame`: its outer one, then from the open stack's bottom
// over to the top of the use-visibility stack.
template <class Iteration>
bool step_frame(Iteration& it) {
    it.frame = it.frame->outer;
    if (!it.frame && !it.use_stack) {
        // The flag makes the change of stacks happen once. Without it the end of the use stack
        // would lead back to its own top and the walk would not end.
        it.use_stack = true;
        it.frame = scopes().use_top;
    }
    return it.frame != nullptr;
}

const scope_frame* root_frame() {
    const scope_frame* frame = scopes().open_top;
    while (frame && frame->outer) frame = frame->outer;
    return frame;
}

bool is_nonobject_alias(const decl_node* node) {
    return node && node->kind == kind_alias && (node->flags & alias_flag::nonobject);
}

bool hidden(const decl_node* node) {
    const auto& defined = visibility().being_defined;
    // Compares nodes, not names, so an outer declaration with the same name stays visible while
    // the inner one is being defined.
    return !defined.empty() && std::find(defined.begin(), defined.end(), node) != defined.end();
}

int mode_of(const decl_node* node) { return node ? node->flags & object_flag::mode_mask : 0; }

}  // namespace

decl_node* visible_begin(visible_iteration& it, int name) {
    // The bucket head is only a starting point, and visible_next does the filtering for the first
    // match too. With no frame at all the entry is -1 and the result null.
    it.entry = start_frame(it, name) ? it.frame->head(name) : -1;
    return visible_next(it);
}

decl_node* visible_next(visible_iteration& it) {
    while (it.frame) {
        while (it.entry >= 0) {
            const scope_frame::index_entry& e = it.frame->entry(it.entry);
            // The cursor moves on before the node is returned, so the next call resumes behind it.
            // On return it.frame is still the frame that holds the node, which check_pure_access
            // relies on.
            it.entry = e.next;
            // A bucket is shared by names with the same hash, so the name has to be compared as
            // well.
            if (e.name == it.name && !hidden(e.node)) return e.node;
        }
        if (!step_frame(it)) break;
        it.entry = it.frame->head(it.name);
    }
    return nullptr;
}

namespace {

// Starts the walk of the iteration's current frame.
void enter_frame(visible_all_iteration& it) {
    const scope_frame* frame = it.frame;
    // An index that no longer covers its list would miss declarations, so in that case the list
    // itself is walked, cell by cell.
    it.indexed = frame->covers_list();
    it.cell = nullptr;
    if (!it.indexed) {
        it.cell = frame->list ? frame->list->first : nullptr;
        return;
    }
    // The vector is reused from frame to frame and must lose the matches of the previous one.
    it.matches.clear();
    it.position = 0;
    for (std::int32_t e = frame->head(it.name); e >= 0; e = frame->entry(e).next)
        if (frame->entry(e).name == it.name)
            it.matches.emplace_back(frame->rank(e), frame->entry(e).node);
    // List order: the larger rank lies nearer the list's front.
    std::sort(it.matches.begin(), it.matches.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
}

}  // namespace

decl_node* visible_all_begin(visible_all_iteration& it, int name) {
    // Without a frame nothing is entered, and visible_all_next returns null at once.
    if (start_frame(it, name)) enter_frame(it);
    return visible_all_next(it);
}

decl_node* visible_all_next(visible_all_iteration& it) {
    while (it.frame) {
        if (it.indexed) {
            while (it.position < it.matches.size()) {
                decl_node* node = it.matches[it.position++].second;
                if (!hidden(node)) return node;
            }
        } else {
            while (it.cell) {
                decl_node* node = it.cell->node;
                it.cell = it.cell->next;
                // List cells may be without a node, so the node is tested before its name is read.
                if (node && node->name == it.name && !hidden(node)) return node;
            }
        }
        if (!step_frame(it)) break;
        enter_frame(it);
    }
    return nullptr;
}

// ---------------------------------------------------------------- lookups

HiddenWhileDefined::HiddenWhileDefined(const std::vector<decl_node*>& nodes)
    : count_(nodes.size()) {
    auto& defined = visibility().being_defined;
    // Appended at the end, so that nested guards stack up in the shared vector.
    defined.insert(defined.end(), nodes.begin(), nodes.end());
}

HiddenWhileDefined::~HiddenWhileDefined() {
    auto& defined = visibility().being_defined;
    // Removes the last count_ entries, whichever they are, so guards must end in the reverse order
    // of their construction. With 2 nodes hidden outside and 3 inside, the inner guard shrinks the
    // list from 5 to 2.
    defined.resize(defined.size() - count_);
}

decl_node* declare_undefined(int name, int kind) {
    // A name hidden by its own declaration is declared already: the
    // placeholder then stays out of the region.
    const auto& defined = visibility().being_defined;
    // This is the case of a constant whose initial value uses the constant's own name: lookups
    // pass over the node, yet the name is taken in the region.
    bool own_name = std::any_of(defined.begin(), defined.end(),
                                [name](const decl_node* d) { return d->name == name; });
    // Entering the placeholder in the region lets later uses of the name find it, so the missing
    // declaration is not reported again for each of them.
    if (!own_name) return declare(name, kind);
    decl_node* placeholder = new_anon_node(kind);
    placeholder->name = name;
    return placeholder;
}

decl_node* unalias(decl_node* node) {
    // Object aliases are returned unchanged, since they carry a subtype of their own. A null node
    // comes back as null, and a name that cannot be resolved gives null as well.
    if (!is_nonobject_alias(node)) return node;
    return resolve_selected(node->as<alias_payload>()->aliased_name);
}

void report_undefined_name(const char* name, const char* word) {
    print_error(format_message("C0044 : %s is an undefined %s", name, word));
}

namespace {

// met_any separates a name with no visible declaration from one whose declaration led to no
// result; only the former is reported as undefined.
struct ident_search {
    decl_node* result = nullptr;
    bool met_any = false;
};

ident_search search_ident(int name) {
    int wanted = expected_kind();
    decl_node* attribute = nullptr;  // last attribute or list element met
    decl_node* other = nullptr;      // first other declaration met
    decl_node* of_kind = nullptr;    // first of the expected kind
    ident_search s;
    visible_iteration it;
    // The walk does not stop at the first hit, because a declaration of the expected kind may lie
    // further out. If a signal hides an outer type of the same name and the type's kind is
    // expected, the type is returned.
    for (decl_node* d = visible_begin(it, name); d; d = visible_next(it)) {
        s.met_any = true;
        // Attributes and record elements give way to every other declaration. Each hit overwrites
        // the last one, so the outermost remains as the last resort.
        if (d->kind == kind_attribute || d->kind == kind_record_element)
            attribute = d;
        else if (!other)
            other = d;
        // The kind is compared on the declaration as met: an alias for something of the expected
        // kind does not count here, unlike in search_ident_kind.
        if (!of_kind && d->kind == wanted) of_kind = d;
    }
    decl_node* result = wanted != no_expected_kind && of_kind ? of_kind : other;
    result = unalias(result);
    // Several types can declare the same literal, so the first one met is replaced by the one that
    // fits the context types.
    if (result && result->kind == kind_enum_literal) result = resolve_enum_literal(name);
    s.result = result ? result : attribute;
    return s;
}

decl_node* search_ident_kind(int name, int kind) {
    visible_iteration it;
    for (decl_node* d = visible_begin(it, name); d; d = visible_next(it)) {
        // Aliases are resolved before the comparison, so an alias for a declaration of the wanted
        // kind is found as well.
        decl_node* r = unalias(d);
        if (r && r->kind == kind)
            return r->kind == kind_enum_literal ? resolve_enum_literal(name) : r;
    }
    return nullptr;
}

decl_node* undefined_placeholder(int name, int kind) {
    decl_node* placeholder = declare_undefined(name, kind);
    report_undefined_name(get_name(name));
    return placeholder;
}

}  // namespace

decl_node* lookup_ident(int name) { return search_ident(name).result; }

decl_node* lookup_defined(int name) {
    ident_search s = search_ident(name);
    if (!s.met_any) return undefined_placeholder(name, kind_unresolved);
    // This can be null without any message, when the name is visible but its alias does not
    // resolve.
    return s.result;
}

decl_node* lookup_ident_kind(int name, int kind) { return search_ident_kind(name, kind); }

decl_node* lookup_kind_defined(int name, int kind) {
    // A name that is visible only as another kind counts as undefined here, and the placeholder is
    // made with the kind asked for.
    decl_node* found = search_ident_kind(name, kind);
    return found ? found : undefined_placeholder(name, kind);
}

decl_node* lookup_outermost(int name) {
    int wanted = expected_kind();
    visible_iteration it;
    // The iteration is filled in by hand because start_frame would begin at the innermost frame.
    // Starting at the root skips all the inner open regions, and the next step leads on to the use
    // frames.
    it.name = name;
    it.frame = root_frame();
    it.use_stack = false;
    if (!it.frame) {
        it.use_stack = true;
        it.frame = scopes().use_top;
    }
    it.entry = it.frame ? it.frame->head(name) : -1;
    decl_node* first = nullptr;
    // Begins with visible_next, since visible_begin would reset the frame chosen above.
    for (decl_node* d = visible_next(it); d; d = visible_next(it)) {
        // The first declaration of the expected kind ends the walk; otherwise the first one met is
        // returned at the end.
        if (wanted != no_expected_kind && d->kind == wanted) return unalias(d);
        if (!first) first = d;
    }
    return unalias(first);
}

decl_node* lookup_subprogram(int name, int profile) {
    visible_iteration it;
    // Takes the first match in walk order, and aliases of a subprogram are not followed.
    for (decl_node* d = visible_begin(it, name); d; d = visible_next(it))
        if (d->kind == kind_subprogram && d->as<subprogram_payload>()->profile == profile) return d;
    return nullptr;
}

decl_node* resolve_enum_literal(int name) {
    // Larger than any real stack position, so the first accepted candidate always improves on it.
    constexpr int no_position = 100000;
    const context_cell* stack = context_types();
    int best_position = no_position;
    decl_node* best = nullptr;
    decl_node* fallback = nullptr;
    visible_iteration it;
    // Position 1 is the top of the context stack and cannot be beaten, so the walk ends there.
    // Without a context the first candidate gets position 0 and ends it too.
    for (decl_node* d = visible_begin(it, name); d && best_position > 1; d = visible_next(it)) {
        if (d->kind == kind_attribute || d->kind == kind_record_element) continue;
        // Not only literals compete: a function with the same name takes part through its result
        // type.
        decl_node* type = element_base_type(ident_type(d));
        int position = 0;
        if (stack) {
            position = 1;
            const context_cell* c = stack;
            // Counts down the stack to the first accepting entry. With CHARACTER on top and BIT
            // below it, a '1' of type BIT gets position 2 and one of type CHARACTER gets position
            // 1 and wins, whichever is met first.
            for (; c && !type_accepts(c->type, type); c = c->next) ++position;
            // One more than the limit, so such a candidate never becomes the best. The first of
            // them is kept as the fallback for when no candidate is accepted.
            if (!c) position = no_position + 1;  // accepted by no entry
        }
        if (!stack || position < best_position) {
            best = d;
            best_position = position;
        } else if (!fallback) {
            fallback = d;
        }
    }
    return best ? unalias(best) : fallback;
}

// ---------------------------------------------------------------- subprograms

bool same_count(const item_cell* a, const item_cell* b) {
    // Walks both lists in step; they are equally long if both have run out when the loop stops.
    // Two empty lists count as equal.
    for (; a && b; a = a->next, b = b->next) {}
    return !a && !b;
}

int context_position(decl_node* type) {
    int position = 0;
    // The smaller the result, the nearer the expectation. If nothing matches, the result is the
    // depth of the stack, for example 3 with three entries, and so ranks behind every match. A
    // procedure's null result type always ends there.
    for (const context_cell* c = context_types(); c; c = c->next, ++position)
        if (is_compatible(c->type, type)) return position;
    return position;
}

decl_node* context_type(decl_node* type) {
    // Returns the stack's own entry, so a subtype expected by the context is kept as such.
    for (const context_cell* c = context_types(); c; c = c->next)
        if (is_compatible(c->type, type)) return c->type;
    return nullptr;
}

namespace {

const association_payload* association_of(const item_cell* cell) {
    return cell && cell->node && cell->node->payload ? cell->node->as<association_payload>()
                                                     : nullptr;
}

// The formal name an association names, or 0 for a positional one.
int formal_name(const association_payload* a) { return a && a->formal ? a->formal->name : 0; }

bool is_call_operand(const association_payload* a) {
    if (a->actual_kind == 0) return a->actual_name && a->actual_name->kind == kind_call;
    if (a->actual_kind == 2) {
        const expr_node* e = a->actual_expr;
        // Covers an expression that consists of nothing but one call.
        return e && e->op == 0 && e->operand && e->operand->kind == kind_call;
    }
    return false;
}

decl_node* parameter_subtype(const decl_node* formal) {
    if (!formal || formal->kind != kind_variable || !formal->payload) return nullptr;
    return formal->as<object_payload>()->object_type;
}

// One formal against one association that stands for it.
bool association_fits(decl_node* formal, const association_payload* a, bool predefined) {
    decl_node* actual_type = a->actual_kind == 3 ? nullptr : a->actual_type;
    // An association without a type is acceptable only where the formal can do without a value,
    // being of mode out or having a default.
    if (!actual_type) return mode_of(formal) == mode_out || default_expr(formal);
    decl_node* formal_type = ident_type(formal);
    // With a conversion on the formal side the actual is compared with the type of that
    // conversion, except where the actual is itself a call.
    if (a->formal && a->formal->conversion && !is_call_operand(a))
        formal_type = ident_type(a->formal->conversion);
    // ident_type gives null only for a formal cell without a node, and such a formal is accepted
    // for predefined operations alone.
    if (!formal_type) return predefined;
    return is_compatible(actual_type, formal_type);
}

}  // namespace

bool match_actuals(const item_cell* formals, const item_cell* associations, bool predefined) {
    // Parameters without a subtype: the predefined file and access operations.
    if (formals) {
        // These formals have no subtype, so ident_type yields error_type for them, which is
        // compatible with everything. The tests here are what restricts a formal named id_f to
        // files and one named id_l to access values.
        const decl_node* first = formals->node;
        const association_payload* a1 = association_of(associations);
        if (first && first->name == id_f && !parameter_subtype(first)) {
            if (!a1 || !a1->actual_type || a1->actual_type->kind != kind_file_type) return false;
        }
        const item_cell* second = formals->next;
        if (second && second->node && second->node->name == id_f &&
            !parameter_subtype(second->node)) {
            const association_payload* a2 =
                association_of(associations ? associations->next : nullptr);
            if (!a2 || !a2->actual_type || a2->actual_type->kind != kind_file_type) return false;
        }
        if (first && first->name == id_l && !parameter_subtype(first)) {
            if (!a1 || !a1->actual_type || a1->actual_type->kind != kind_access_type) return false;
        }
    }

    const item_cell* positional = associations;
    for (const item_cell* f = formals; f; f = f->next) {
        decl_node* formal = f->node;
        bool named = false;
        // The loop goes on after a hit, because several associations may name the same formal and
        // each of them has to fit.
        for (const item_cell* c = associations; c; c = c->next) {
            const association_payload* a = association_of(c);
            if (!a || !formal || formal_name(a) != formal->name) continue;
            named = true;
            if (!association_fits(formal, a, predefined)) return false;
        }
        if (!named) {
            const association_payload* partner = association_of(positional);
            // Only an association without a formal name can stand for this formal by position. If
            // the cell there is a named one, the formal counts as left out and needs mode out or a
            // default.
            if (partner && formal_name(partner) == 0) {
                if (!association_fits(formal, partner, predefined)) return false;
            } else if (mode_of(formal) != mode_out && !default_expr(formal)) {
                return false;
            }
        }
        // The cursor advances with every formal, named or not. For formals a, b, c and the call
        // (x, c => z), a takes x, b meets the named cell and needs a default, and c is found by
        // name.
        if (positional) positional = positional->next;
    }

    // Every named association must name a formal.
    for (const item_cell* c = associations; c; c = c->next) {
        int name = formal_name(association_of(c));
        if (name == 0) continue;
        const item_cell* f = formals;
        while (f && !(f->node && f->node->name == name)) f = f->next;
        // Without this test a misspelled formal name would pass unnoticed, since the loop over the
        // formals looks only for names they have.
        if (!f) return false;
    }
    return true;
}

namespace {

bool is_relational_operator(int name) {
    return name == tok_eq || name == tok_ne || name == tok_lt || name == tok_le || name == tok_gt ||
           name == tok_ge;
}

// The checks of the file operations of STANDARD and TEXTIO.
void check_file_operation(const decl_node* chosen, const item_cell* associations) {
    const association_payload* a1 = association_of(associations);
    const decl_node* file_type = a1 ? a1->actual_type : nullptr;
    bool first_is_file = file_type && file_type->kind == kind_file_type;
    int mode = a1 ? mode_of(a1->actual_name) : 0;
    // The mode tests apply to VHDL-87 only.
    bool vhdl87 = !vhdl93_mode();
    switch (chosen->name) {
    case id_read:
    case id_write:
        if (chosen->name == id_read && vhdl87 && first_is_file && mode != mode_in)
            print_error("C0045 : Read operation not allowed on files of mode out");
        if (first_is_file) {
            const association_payload* a2 =
                association_of(associations ? associations->next : nullptr);
            decl_node* element = file_type->as<file_type_payload>()->file_of;
            if (file_type->name == id_text)
                print_error("C0046 : Can not use read/write with a text file");
            else if (!is_related(element, a2 ? a2->actual_type : nullptr))
                print_error("C0047 : File type mismatch");
        }
        break;
    case id_readline:
        if (vhdl87 && first_is_file && mode != mode_in)
            print_error("C0045 : Read operation not allowed on files of mode out");
        break;
    case id_writeline:
        if (vhdl87 && first_is_file && mode != mode_out)
            print_error("C0048 : Write operation not allowed on files of mode in");
        break;
    default: break;
    }
}

}  // namespace

decl_node* resolve_subprogram(decl_node* prefix, int name, item_cell* associations,
                              bool function_wanted) {
    decl_node* best = nullptr;
    int best_position = 0;
    bool best_exact = false;

    auto consider = [&](decl_node* candidate) {
        candidate = unalias(candidate);
        if (!candidate || candidate->kind != kind_subprogram) return;
        const subprogram_payload* s = candidate->as<subprogram_payload>();
        // A result type is what tells a function from a procedure, so a statement and an
        // expression never pick each other's candidates.
        if ((s->result_type != nullptr) != function_wanted) return;
        if (!match_actuals(s->parameters, associations, name < 500)) return;
        int position = context_position(s->result_type);
        bool exact = same_count(s->parameters, associations);
        if (!best) {
            best = candidate;
            best_position = position;
            best_exact = exact;
            return;
        }
        // A candidate with as many formals as associations replaces one that relies on defaults,
        // even if its position is worse. best_position is updated along with it, so the next test
        // does not fire again for the same candidate.
        if (exact && !best_exact) {
            best = candidate;
            best_position = position;
            best_exact = true;
        }
        // A nearer context position wins over an exact count: an inexact candidate at position 1
        // replaces an exact one at position 2. On equal terms the candidate met first stays, which
        // makes the order of the walk part of the result.
        if (position < best_position) {
            best = candidate;
            best_position = position;
            best_exact = exact;
        }
    };

    if (prefix) {
        // With a prefix only that region's list is searched, directly, so neither the open frames
        // nor the nodes hidden while being defined play a part.
        const decl_list* region = ident_scope(prefix);
        for (const decl_cell* c = region ? region->first : nullptr; c; c = c->next)
            if (c->node && c->node->name == name) consider(c->node);
    } else {
        // Uses the walk in list order because ties are decided by the order in which candidates
        // arrive.
        visible_all_iteration it;
        for (decl_node* d = visible_all_begin(it, name); d; d = visible_all_next(it)) consider(d);
    }
    if (!best) return nullptr;

    // Runs on the final choice only; inside consider it would print messages for candidates that
    // are rejected later.
    check_file_operation(best, associations);

    decl_node* boolean = standard().boolean_type;
    // Gives up a relational operator with a non-BOOLEAN result when BOOLEAN is expected nearer the
    // top. With BOOLEAN on top and BIT below, an "=" returning BIT has position 1 against 0, so
    // the result is null, as if none had matched.
    if (is_relational_operator(name) && context_position(boolean) < best_position &&
        !is_compatible(best->as<subprogram_payload>()->result_type, boolean))
        return nullptr;
    return best;
}

void report_candidates(std::string message, const item_cell* associations) {
    message += " [";
    bool first = true;
    for (const item_cell* c = associations; c; c = c->next) {
        decl_node* type = ident_type(c->node);
        if (type && type->kind == kind_constrained_array) {
            // A constrained array is shown under the name of its base, which says more than the
            // name of a subtype made by a constraint. The finished text ends like " [INTEGER,
            // STRING]" and lists the types of the actuals, not the candidates.
            decl_node* base = type->as<array_type_payload>()->base_array;
            if (base) type = base;
        }
        if (!first) message += ", ";
        message += get_name(type ? type->name : id_anonymous);
        first = false;
    }
    message += "]";
    print_error(message);
}

namespace {

// The same result type: the same node, or one type loaded twice (through
// two object files that each hold a copy of it).
bool same_result_type(decl_node* a, const decl_node* b) {
    // Also covers two procedures, where both results are null.
    if (a == b) return true;
    if (!a || !b || a->name != b->name || a->kind != b->kind) return false;
    return is_compatible(a, const_cast<decl_node*>(b));
}

}  // namespace

decl_node* find_same_profile(int name, const item_cell* formals, const decl_node* result) {
    // Only the innermost open region is searched, so an equal profile further out is not found.
    // Null when no region is open.
    const scope_frame* top = scopes().open_top;
    if (!top) return nullptr;
    for (std::int32_t i = top->head(name); i >= 0; i = top->entry(i).next) {
        decl_node* d = top->entry(i).node;
        if (d->name != name || d->kind != kind_subprogram) continue;
        const subprogram_payload* s = d->as<subprogram_payload>();
        // The counts are compared first, so in the loop below both lists run out together unless a
        // parameter differs.
        if (!same_result_type(s->result_type, result) || !same_count(s->parameters, formals))
            continue;
        const item_cell* a = s->parameters;
        const item_cell* b = formals;
        // Parameter names must agree as well as types. A difference breaks off with both pointers
        // still set, and that is how the test after the loop recognises it.
        for (; a && b; a = a->next, b = b->next)
            if (a->node->name != b->node->name ||
                !is_compatible(ident_type(a->node), ident_type(b->node)))
                break;
        if (!a && !b) return d;
    }
    return nullptr;
}

// ---------------------------------------------------------------- signatures

namespace {

bool parameters_match(const item_cell* parameters, const item_cell* marks) {
    for (; parameters && marks; parameters = parameters->next, marks = marks->next)
        if (!is_compatible(ident_type(parameters->node), marks->node)) return false;
    return !parameters && !marks;
}

bool signature_counts(decl_node* d, const signature_record& s) {
    if (d->kind == kind_subprogram) {
        const subprogram_payload* p = d->as<subprogram_payload>();
        // A signature without a result fits procedures alone. A function's result is compared with
        // the looser is_related, its parameters with the strict test.
        if (!s.result && !p->result_type) return parameters_match(p->parameters, s.parameters);
        if (s.result && p->result_type && is_related(p->result_type, s.result))
            return parameters_match(p->parameters, s.parameters);
        return false;
    }
    if (d->kind == kind_enum_literal)
        return !s.parameters && s.result && is_related(ident_type(d), s.result);
    return false;
}

}  // namespace

decl_node* resolve_signature(decl_node* declaration, const signature_record& signature) {
    if (!declaration) return nullptr;
    int count = 0;
    decl_node* last = nullptr;
    // The given declaration is counted on its own, so it takes part even if the walk would not
    // reach it. The walk then skips it, or it would be counted twice and reported as ambiguous.
    if (signature_counts(declaration, signature)) {
        ++count;
        last = declaration;
    }
    visible_all_iteration it;
    for (decl_node* d = visible_all_begin(it, declaration->name); d; d = visible_all_next(it)) {
        if (d == declaration || !signature_counts(d, signature)) continue;
        ++count;
        last = d;
    }
    if (count == 0) {
        print_error(
            "C0163 : Signature does not match any VISIBLE subprogram or enumeration literal "
            "profile");
        // After the message the declaration passed in is returned, so the caller still has a node
        // to work with.
        return declaration;
    }
    if (count > 1) print_error("C0164 : Signature matches more than one profile");
    return last;
}

// ---------------------------------------------------------------- checks

void check_pure_access(decl_node* name) {
    decl_node* object = name_object(name);
    if (!object) return;
    visible_iteration it;
    // Walks on until this very node is met, because other declarations of the same name may come
    // first. An object that is not visible is not judged.
    decl_node* d = visible_begin(it, object->name);
    while (d && d != object) d = visible_next(it);
    if (!d) return;
    // it.frame is now the frame that holds the object. If it or a frame outside it belongs to a
    // subprogram, the object is local to a subprogram and may be used; an object of a package or
    // architecture finds no such owner and is reported.
    for (const scope_frame* frame = it.frame; frame; frame = frame->outer)
        if (frame->owner && frame->owner->kind == kind_subprogram) return;
    print_error("C0157 : Illegal variable or signal access in PURE function");
}

decl_node* find_resolution_function(int name, decl_node* type) {
    visible_iteration it;
    for (decl_node* d = visible_begin(it, name); d; d = visible_next(it)) {
        if (d->kind != kind_subprogram) continue;
        const subprogram_payload* s = d->as<subprogram_payload>();
        // A resolution function has exactly one parameter, so functions with none or several are
        // passed over.
        if (!s->result_type || !s->parameters || s->parameters->next) continue;
        decl_node* array = ident_type(s->parameters->node);
        if (!array || array->kind != kind_unconstrained_array) continue;
        if (is_compatible(s->result_type, type) &&
            is_related(array->as<array_type_payload>()->element_type, type))
            return d;
    }
    return nullptr;
}

decl_node* attribute_name(int name) {
    // Must be looked up before the new node is entered, or the search would find that node, which
    // has no type yet.
    decl_node* declared = lookup_ident_kind(name, kind_attribute);
    decl_node* node = new_named_node(name, kind_attribute);
    add_to_scope(node);
    attribute_payload* a = node->as<attribute_payload>();
    if (declared) {
        a->attribute_type = declared->as<attribute_payload>()->attribute_type;
    } else {
        report_undefined_name(get_name(name), "attribute");
        // The error type matches everything, so the undefined attribute causes no further type
        // messages.
        a->attribute_type = error_nodes().error_type;
    }
    return node;
}

bool default_expr(const decl_node* formal) {
    switch (formal ? formal->kind : -1) {
    case kind_variable: return formal->as<object_payload>()->initial != nullptr;
    case kind_signal: return formal->as<signal_payload>()->default_value != nullptr;
    case kind_generic_constant: return formal->as<value_record>()->expr != nullptr;
    // File parameters, and whatever a broken declaration left, have none.
    default: return false;
    }
}

decl_node* find_architecture(const decl_node* entity, int architecture) {
    if (!entity) return nullptr;
    // An architecture name of -1 asks for the last one recorded in the entity, which may be null.
    if (architecture == -1) return entity->as<entity_payload>()->last_architecture;
    visible_iteration it;
    for (decl_node* d = visible_begin(it, architecture); d; d = visible_next(it)) {
        decl_node* r = unalias(d);
        if (!r || r->kind != kind_architecture) continue;
        const decl_node* of = r->as<architecture_payload>()->entity;
        // Entities are compared by name, so an architecture that refers to another node for the
        // same entity is still found.
        if (of && of->name == entity->name) return r;
    }
    return nullptr;
}

// ---------------------------------------------------------------- configuration specifications

namespace {

const decl_node* spec_component(const decl_node* spec) {
    return spec->payload ? spec->as<config_spec_payload>()->component : nullptr;
}

bool binds_entity(const decl_node* spec) {
    const binding_record* b = spec->payload ? spec->as<config_spec_payload>()->binding : nullptr;
    // Specifications that bind no entity are ignored by both searches, also for the conflict
    // messages.
    return b && b->entity;
}

bool lists_label(const decl_node* spec, int label) {
    // Reads the payload without a test; the callers have already had a component from
    // spec_component, which requires one.
    for (const label_cell* c = spec->as<config_spec_payload>()->instances; c; c = c->next)
        if (c->name == label) return true;
    return false;
}

}  // namespace

void add_spec(decl_node* spec) {
    const decl_node* component = spec ? spec_component(spec) : nullptr;
    if (!component) return;
    VisibilityState& v = visibility();
    int bucket = scope_bucket(component->name);
    // Must be tested before the push: a bucket is noted once, when it gets its first entry, and
    // free_spec_table then clears just the noted ones.
    if (v.spec_table[bucket].empty()) v.spec_buckets_filled.push_back(bucket);
    v.spec_table[bucket].push_back(spec);
}

void build_spec_table() {
    // Starts from an empty table, otherwise specifications of regions closed since then would
    // remain. Later ones get in through add_spec only.
    free_spec_table();
    // The root frame (the bottom one) is left out: it holds no configuration
    // specification, but its anonymous bucket grows with every unit's name
    // constant over the whole file.
    for (const scope_frame* frame = scopes().open_top; frame && frame->outer; frame = frame->outer)
        for (std::int32_t i = frame->head(id_anonymous); i >= 0; i = frame->entry(i).next) {
            decl_node* d = frame->entry(i).node;
            // The bucket may also hold other names and other kinds of anonymous nodes.
            if (d->name == id_anonymous && d->kind == kind_config_spec) add_spec(d);
        }
}

void free_spec_table() {
    VisibilityState& v = visibility();
    for (int bucket : v.spec_buckets_filled) v.spec_table[bucket].clear();
    v.spec_buckets_filled.clear();
}

decl_node* find_config_spec(int label, int component) {
    const std::vector<decl_node*>& bucket = visibility().spec_table[scope_bucket(component)];
    decl_node* others = nullptr;
    decl_node* all = nullptr;
    decl_node* result = nullptr;
    bool named_met = false;
    // Goes backwards, from the last specification added to the first. build_spec_table adds the
    // innermost frame first, so inner specifications are met last and overwrite `result`.
    for (auto i = bucket.rbegin(); i != bucket.rend(); ++i) {
        decl_node* spec = *i;
        const decl_node* c = spec_component(spec);
        // Components with different names can share a bucket, so the name is compared here too.
        if (!c || c->name != component || !binds_entity(spec)) continue;
        switch (spec->flags & spec_flag::form_mask) {
        case spec_flag::others:
            if (others) {
                print_error("C0040 : Multiple occurrences of an others specification");
                continue;
            }
            others = spec;
            break;
        case spec_flag::all:
            if (all) {
                print_error("C0041 : Multiple occurrences of an all specification");
                continue;
            }
            all = spec;
            result = spec;
            break;
        case spec_flag::named:
            named_met = true;
            // For a bucket holding a named specification for u1 followed by an all specification,
            // the reverse walk first sets `result` to the latter, then to the named one if the
            // label is u1. Any other label keeps the all specification, and C0042 is printed in
            // both cases.
            if (lists_label(spec, label)) result = spec;
            break;
        default: break;
        }
    }
    if (named_met && all)
        print_error("C0042 : Named and all specifications can not be used together");
    if (all && others)
        print_error("C0043 : Others and all specifications can not be used together");
    // An all specification has set `result` as well, so from here on only an others specification
    // can be left.
    if (result) return result;
    return all ? all : others;
}

decl_node* find_spec_in_regions(int label, int component) {
    decl_node* others = nullptr;
    decl_node* all = nullptr;
    decl_node* named = nullptr;
    // Reads the region lists directly, the root included, and so does not depend on the table. It
    // prints no messages.
    for (const scope_frame* frame = scopes().open_top; frame; frame = frame->outer) {
        for (const decl_cell* c = frame->list ? frame->list->first : nullptr; c; c = c->next) {
            decl_node* spec = c->node;
            if (!spec || spec->name != id_anonymous || spec->kind != kind_config_spec) continue;
            const decl_node* comp = spec_component(spec);
            if (!comp || comp->name != component || !binds_entity(spec)) continue;
            switch (spec->flags & spec_flag::form_mask) {
            // Each hit overwrites the one before, so the outermost region decides and, within one
            // list, the oldest declaration.
            case spec_flag::others: others = spec; break;
            case spec_flag::all: all = spec; break;
            case spec_flag::named:
                // A label of -1 accepts any named specification for the component.
                if (label == -1 || lists_label(spec, label)) named = spec;
                break;
            default: break;
            }
        }
    }
    // A named specification wins over all, and all over others, whatever regions they come from.
    if (named) return named;
    return all ? all : others;
}

}  // namespace tarn
