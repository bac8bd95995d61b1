// Actuals matched to formals, and the constructors of the names,
// expressions and statements that the VITAL rewrites put in place.
#include <algorithm>
#include <optional>
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/copying/copy.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/vital/vital_rewrite.h"

namespace tarn::elab::vital {

namespace {

// The formal an association names; 0 for a positional one.
int named_formal(const decl_node* association) {
    // A missing or malformed node also yields 0, so callers that must tell it from a positional
    // association check the kind themselves, as order_actuals does.
    if (!association || association->kind != kind_association || !association->payload) return 0;
    const formal_record* f = association->as<association_payload>()->formal;
    return f ? f->name : 0;
}

item_cell* new_item(decl_node* node) {
    auto* cell = alloc_record<item_cell>();
    cell->node = node;
    return cell;
}

}  // namespace

// ---------------------------------------------------------------- actuals

item_cell* formals_of(const decl_node* subprogram) {
    // The null list returned for a node that is not a subprogram reads as "no formals":
    // formal_count then gives 0 and formal_at gives null.
    if (!subprogram || subprogram->kind != kind_subprogram || !subprogram->payload) return nullptr;
    return subprogram->as<subprogram_payload>()->parameters;
}

int formal_count(const decl_node* subprogram) {
    int n = 0;
    for (item_cell* f = formals_of(subprogram); f; f = f->next) ++n;
    return n;
}

decl_node* formal_at(const decl_node* subprogram, int position) {
    item_cell* f = formals_of(subprogram);
    for (int i = 0; f && i < position; ++i) f = f->next;
    return f ? f->node : nullptr;
}

// Looks the formal up by name and falls back to the caller's `position` when the name is not
// positive or no formal bears it.
int formal_position(const decl_node* subprogram, int name, int position) {
    int i = 0;
    for (item_cell* f = formals_of(subprogram); f && name > 0; f = f->next, ++i)
        if (f->node && f->node->name == name) return i;
    return position;
}

// A named association wins wherever it stands in the list. Only when none matches is `position`
// tried, counting every cell from the front, named ones included.
decl_node* find_actual(item_cell* actuals, int name, int position) {
    if (name > 0)
        for (item_cell* a = actuals; a; a = a->next)
            if (named_formal(a->node) == name) return a->node;
    item_cell* a = actuals;
    for (int i = 0; a && i < position; ++i) a = a->next;
    // A named association there belongs to another formal.
    return a && a->node && named_formal(a->node) == 0 ? a->node : nullptr;
}

// Builds a new list with one cell per formal, in the order of the formals. The cells are new but
// the association nodes are those of `actuals`, whose own list stays unchanged. Null means the
// actuals do not fit, and also results from an empty formal list.
item_cell* order_actuals(item_cell* formals, item_cell* actuals) {
    std::vector<decl_node*> positional;
    int named = 0;
    for (item_cell* a = actuals; a; a = a->next) {
        if (!a->node || a->node->kind != kind_association || !a->node->payload) return nullptr;
        if (named_formal(a->node))
            ++named;
        else
            positional.push_back(a->node);
    }
    item_cell* first = nullptr;
    item_cell** tail = &first;
    int position = 0;
    int matched = 0;
    for (item_cell* f = formals; f; f = f->next, ++position) {
        // A formal without a name can be filled by position only.
        int name = f->node ? f->node->name : 0;
        decl_node* found = nullptr;
        for (item_cell* a = actuals; a; a = a->next) {
            if (!name || named_formal(a->node) != name) continue;
            if (found) return nullptr;  // a formal associated in parts
            found = a->node;
        }
        // A positional actual belongs to the formal with the same index. With formals A, B, C and
        // actuals (x, C => z), A takes x, B lies past the single positional actual and becomes
        // open, and C takes z.
        if (found)
            ++matched;
        else if (position < static_cast<int>(positional.size()) && positional[position])
            found = positional[position];
        *tail = new_item(found ? found : open_association());
        tail = &(*tail)->next;
    }
    // Fewer matches than named actuals means that one names a formal not in the list; a surplus of
    // positional actuals has no formal to go to.
    if (matched != named || static_cast<int>(positional.size()) > position) return nullptr;
    return first;
}

// On a list from order_actuals, `position` is the index of the formal. Past the end the result is
// null, which actual_kind reads as open.
decl_node* actual_at(item_cell* ordered, int position) {
    for (int i = 0; ordered && i < position; ++i) ordered = ordered->next;
    return ordered ? ordered->node : nullptr;
}

// Because a missing association counts as open, the accessors below can take null and need no
// check of their own before reading the payload.
int actual_kind(const decl_node* association) {
    if (!association || association->kind != kind_association || !association->payload)
        return actual_open;
    return association->as<association_payload>()->actual_kind;
}

decl_node* actual_name_of(const decl_node* association) {
    return actual_kind(association) == actual_name
               ? association->as<association_payload>()->actual_name
               : nullptr;
}

expr_node* actual_expr_of(const decl_node* association) {
    return actual_kind(association) == actual_expression
               ? association->as<association_payload>()->actual_expr
               : nullptr;
}

// Gives name and expression actuals alike as an expression, built through copy_name or copy_expr,
// whereas the two accessors above hand out the association's own nodes. An open actual gives null.
expr_node* actual_value(const decl_node* association) {
    if (decl_node* name = actual_name_of(association)) return new_leaf(copy_name(name));
    if (expr_node* expr = actual_expr_of(association)) return copy_expr(expr);
    return nullptr;
}

decl_node* single_operand(const expr_node* expr) {
    // A leaf that carries a sign is refused, since returning its operand alone would lose the
    // sign.
    return expr && expr->op == op_leaf && expr->sign == 0 ? expr->operand : nullptr;
}

namespace {

// The static index a choice names; false for other choices.
bool choice_index(const choice_record* c, std::int64_t* index) {
    // An element with several choices stands for several indexes, which a single result cannot
    // express.
    if (!c || c->next) return false;
    if (c->kind == choice_expr && c->expr && locally_static(c->expr)) {
        *index = static_cast<std::int64_t>(static_value(c->expr));
        return true;
    }
    if (c->kind == choice_name && c->name && c->name->kind == kind_constant && c->name->payload) {
        *index = c->name->as<value_record>()->integer;
        return true;
    }
    return false;
}

}  // namespace

// Pairs each element with its index, sorts by index and returns the expressions: (2 => c, 0 => a,
// 1 => b) gives a, b, c. They are the aggregate's own nodes, so a caller that places them
// elsewhere copies them first, as x01_values does. An empty aggregate gives an empty vector, not a
// failure.
std::optional<std::vector<expr_node*>> elements_in_order(const decl_node* aggregate) {
    if (!aggregate || aggregate->kind != kind_aggregate || !aggregate->payload) return std::nullopt;
    std::vector<std::pair<std::int64_t, expr_node*>> elements;
    bool named = false;
    for (element_cell* c = aggregate->as<aggregate_payload>()->elements; c; c = c->next) {
        // A positional element's index is the number of elements before it; a choice overwrites
        // this value.
        std::int64_t index = static_cast<std::int64_t>(elements.size());
        if (!c->expr || (c->choices && !choice_index(c->choices, &index))) return std::nullopt;
        // `named` holds the form of the preceding element, so a mix of positional and named
        // elements is refused at the first change.
        if (!elements.empty() && (c->choices != nullptr) != named) return std::nullopt;
        named = c->choices != nullptr;
        elements.emplace_back(index, c->expr);
    }
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<expr_node*> out;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // After the sort, equal indexes are neighbours, so this comparison finds every duplicate.
        if (i && elements[i].first == elements[i - 1].first) return std::nullopt;
        out.push_back(elements[i].second);
    }
    return out;
}

// ---------------------------------------------------------------- building

decl_node* name_association(decl_node* name) {
    decl_node* a = new_anon_node(kind_association);
    auto* p = a->as<association_payload>();
    p->actual_kind = actual_name;
    p->actual_name = name;
    p->actual_type = ident_type(name);
    return a;
}

decl_node* expr_association(expr_node* expr) {
    decl_node* a = new_anon_node(kind_association);
    auto* p = a->as<association_payload>();
    p->actual_kind = actual_expression;
    p->actual_expr = expr;
    // Only a plain operand supplies a type here; for other expressions actual_type is left as the
    // new node has it.
    if (decl_node* operand = single_operand(expr)) p->actual_type = ident_type(operand);
    return a;
}

decl_node* open_association() {
    decl_node* a = new_anon_node(kind_association);
    a->as<association_payload>()->actual_kind = actual_open;
    return a;
}

item_cell* item_list(std::initializer_list<decl_node*> nodes) {
    item_cell* first = nullptr;
    item_cell** tail = &first;
    for (decl_node* n : nodes) {
        *tail = new_item(n);
        tail = &(*tail)->next;
    }
    return first;
}

decl_node* call_of(decl_node* subprogram, item_cell* actuals) {
    decl_node* call = new_anon_node(kind_call);
    auto* p = call->as<call_payload>();
    p->subprogram = subprogram;
    p->associations = actuals;
    return call;
}

decl_node* selected(decl_node* prefix, int suffix) {
    decl_node* name = new_anon_node(kind_selected_name);
    name->flags |= selected_name_flag::has_suffix;
    auto* p = name->as<selected_name_payload>();
    p->prefix = prefix;
    p->suffix = suffix;
    return name;
}

decl_node* declare_variable(int name, decl_node* type) {
    decl_node* v = declare_new(name, kind_variable);
    v->as<object_payload>()->object_type = type;
    return v;
}

// `operands` is untyped, so the caller must pair the opcode with its record: node_expr_operands
// for a variable assignment, call_operands for a procedure call, the first if_branch for an if.
stmt_record* new_statement(int opcode, void* operands, const stmt_record* at) {
    auto* s = alloc_record<stmt_record>();
    s->opcode = opcode;
    s->operands = operands;
    s->file = at ? at->file : 0;
    s->line = at ? at->line : 0;
    return s;
}

stmt_record* variable_assignment(decl_node* target, expr_node* value, const stmt_record* at) {
    auto* o = alloc_record<node_expr_operands>();
    o->node = target;
    o->expr = value;
    return new_statement(op_variable_assignment, o, at);
}

stmt_record* call_statement(decl_node* procedure, item_cell* actuals, const stmt_record* at) {
    auto* o = alloc_record<call_operands>();
    o->procedure = procedure;
    o->associations = actuals;
    return new_statement(op_procedure_call, o, at);
}

// The op_null statement is the head of a list, and the real statements hang from its `next`.
stmt_record* statement_list(const stmt_record* at) { return new_statement(op_null, nullptr, at); }

void StatementChain::add(stmt_record* stmt) {
    if (!stmt) return;
    // Cuts the statement off from the list it came from; otherwise its old successors would trail
    // into this chain.
    stmt->next = nullptr;
    if (last_)
        last_->next = stmt;
    else
        first_ = stmt;
    last_ = stmt;
}

// Moves the statements behind a list head into this chain, leaving out the head itself.
void StatementChain::add_all(stmt_record* head) {
    stmt_record* s = head ? head->next : nullptr;
    while (s) {
        // Must be read before add, which clears the link.
        stmt_record* next = s->next;
        add(s);
        s = next;
    }
}

// Only the head is new. The statements are shared with the chain, so adding the list to another
// chain relinks them.
stmt_record* StatementChain::as_list(const stmt_record* at) const {
    stmt_record* head = statement_list(at);
    head->next = first_;
    return head;
}

// A null condition makes the else branch, so it has to be added last. A branch without statements
// still gets a list head.
void IfChain::add(expr_node* condition, const StatementChain& statements, const stmt_record* at) {
    auto* b = alloc_record<if_branch>();
    b->condition = condition;
    b->statements = statements.as_list(at);
    if (last_)
        last_->next = b;
    else
        first_ = b;
    last_ = b;
}

stmt_record* IfChain::statement(const stmt_record* at) const {
    return new_statement(op_if, first_, at);
}

}  // namespace tarn::elab::vital
