// Value trees of the inspector: classification, expansion and texts.
#include "gui/model/inspector/value_tree.h"

#include <algorithm>
#include <cstring>

#include "gui/model/waves/display_form.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/ident_table.h"
#include "kernel/values/simtype.h"
#include "kernel/vx_abi.h"

namespace {

constexpr size_t kValueTextLimit = 1023;

bool is_array(const simtype* t) {
    return t && (t->kind == vx::TK_CARRAY || t->kind == vx::TK_UARRAY);
}

// Wants a non-null array type; a missing range list or array description counts as 0 dimensions.
int dimension_count(const simtype* t) {
    if (t->kind == vx::TK_CARRAY) return t->ranges ? t->ranges->dims : 0;
    return t->array ? t->array->dims : 0;
}

// Length of one dimension (1 for the first): its range's for a constrained
// array, the value's bounds for an unconstrained one.
uint32_t dimension_length(const simtype* t, const uint8_t* place, int dim) {
    if (t->kind == vx::TK_CARRAY) {
        const range_node* r = t->ranges;
        // Ranges are chained one per dimension, so dimension 3 lies two steps from the head; a
        // chain that ends early gives length 0, as does a range with high below low.
        for (int i = 1; i < dim && r; ++i) r = r->next;
        if (!r || r->high < r->low) return 0;
        // Widened to 64 bits before subtracting, so that a range from far below zero to far above
        // it does not overflow; 0 to 7 gives 8.
        return uint32_t(int64_t(r->high) - r->low + 1);
    }
    int32_t length;
    // The length stands at byte 12 of the dimension's bounds; memcpy reads it without asking for
    // alignment. value_bounds counts dimensions from 0, hence dim - 1.
    std::memcpy(&length, reinterpret_cast<const uint8_t*>(value_bounds(place, dim - 1)) + 12, 4);
    return length < 0 ? 0 : uint32_t(length);
}

// The place of an array node's value (its bounds) and its first element.
const uint8_t* array_place(const value_node& node) { return node.bounds ? node.bounds : node.data; }
const uint8_t* array_data(const value_node& node) {
    return node.bounds ? node.data : value_data(node.type, node.data);
}

// Elements per index of the node's dimension: the total count divided by
// the lengths of the dimensions up to and including `last`.
uint32_t elements_below(const value_node& node, int last) {
    // For a 2 by 3 array the total is 6: `last` 0 leaves 6, 1 gives 6 / 2 = 3, and 2 gives 3 / 3 =
    // 1. A dimension of length 0 gives 0 instead of a division by zero.
    uint32_t count = simtype_length(node.type, array_place(node));
    for (int d = 1; d <= last && count; ++d) {
        const uint32_t length = dimension_length(node.type, array_place(node), d);
        count = length ? count / length : 0;
    }
    return count;
}

std::string last_component(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::unique_ptr<value_node> child_of(const value_node& parent, std::string name,
                                     const uint8_t* data, simtype* type, int dimension) {
    auto child = std::make_unique<value_node>();
    child->name = std::move(name);
    child->scalar = parent.scalar;
    child->data = data;
    child->type = type;
    child->dimension = dimension;
    // Has to come last: classification reads the type, dimension and data set above.
    classify_value(*child, false);
    return child;
}

void expand_record(value_node& node) {
    std::unique_ptr<value_node>* tail = &node.first_child;
    const uint8_t* data = node.data;
    for (field_node* f = node.type->fields; f; f = f->next) {
        simtype* field = f->base ? f->base : base_simtype(f->declared);
        *tail = child_of(node, ident_name(f->name_id), data, field, 1);
        // Fields lie back to back, so each size leads to the next field; it is measured at the
        // field's own place.
        data += simtype_size(field, data, node.scalar);
        tail = &(*tail)->next_sibling;
    }
}

// Opens one dimension per call. A 2 by 3 array "top.m" has 3 elements below each first index, so
// its children are "m+0" and "m+3", both of dimension 2; opening "m+3" then gives the elements
// "m+3+0", "m+3+1" and "m+3+2".
void expand_array(value_node& node) {
    const int dims = dimension_count(node.type);
    const uint32_t length = dimension_length(node.type, array_place(node), node.dimension);
    const uint32_t below = elements_below(node, node.dimension);
    const bool last = node.dimension >= dims;
    simtype* element = base_simtype(array_element_base(node.type));
    const uint32_t element_size = simtype_size(element, nullptr, node.scalar);
    const uint8_t* data = array_data(node);
    const std::string stem = last_component(node.name);
    std::unique_ptr<value_node>* tail = &node.first_child;
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t offset = below * i;
        const uint8_t* at = data + size_t(offset) * element_size;
        *tail = last ? child_of(node, stem + "+" + std::to_string(offset), at, element, 1)
                     : child_of(node, stem + "+" + std::to_string(offset), at, node.type,
                                node.dimension + 1);
        // A child of a further dimension starts at an element, where no bounds are stored, so it
        // is given the array's own place. child_of classified it before `bounds` was set; the
        // second call takes the element count from the right bounds.
        if (!last && node.type->kind == vx::TK_UARRAY) {
            (*tail)->bounds = array_place(node);
            classify_value(**tail, false);
        }
        tail = &(*tail)->next_sibling;
    }
}

}  // namespace

bool value_node::composite() const {
    return type && (type->kind == vx::TK_RECORD || is_array(type));
}

std::unique_ptr<value_node> make_value_root(const std::string& name, const uint8_t* place,
                                            simtype* type, bool scalar) {
    auto root = std::make_unique<value_node>();
    root->name = file_name_of(name);
    root->data = place;
    root->type = base_simtype(type);
    root->scalar = scalar;
    classify_value(*root, false);
    return root;
}

std::unique_ptr<value_node> signal_value_root(const interface_t* node) {
    const signal_desc* d = node ? node->desc : nullptr;
    if (!d || !d->type || !d->value_place) return nullptr;
    // Equal value and second places make the root scalar, and child_of hands that flag down to
    // every node below.
    return make_value_root(node->name, reinterpret_cast<const uint8_t*>(d->value_place), d->type,
                           d->value_place == d->second_place);
}

void classify_value(value_node& node, bool integer) {
    trace_entry& e = node.form;
    e = trace_entry{};
    simtype* t = node.type = base_simtype(node.type);
    if (!t) {
        e.kind = DK_NO_TEXT;
        return;
    }
    // Only the last dimension can be a vector with a text of its own. Its count leaves out the
    // dimensions before it: in a 2 by 3 bit array, a node of dimension 2 has 6 / 2 = 3 elements.
    if (is_array(t) && dimension_count(t) == node.dimension) {
        simtype* element = base_simtype(array_element_base(t));
        if (element && (element->kind == vx::TK_BIT || element->kind == vx::TK_ENUM ||
                        element->kind == vx::TK_CHARACTER)) {
            e.flags |= TF_VECTOR;
            e.element_count = elements_below(node, node.dimension - 1);
            // From here the flags and literals come from the element type, while node.type stays
            // the array and can still be expanded.
            t = element;
        }
    }
    if (t->flags & SF_ONE_BYTE) e.flags |= TF_ONE_BYTE;
    if (!display_form(t, e)) {
        e.flags &= uint16_t(~TF_VECTOR);
        e.kind = DK_NO_TEXT;
        return;
    }
    if (t->kind == vx::TK_STRING) e.element_count = simtype_length(t, node.data);
    finish_trace_entry(e);
    e.flags &= uint16_t(~TF_DIGEST);  // the inspector shows every element
    // Set after the form is finished, and reached only by values that have a display form; a
    // record stays without text even when an integer is asked for.
    if (integer) {
        e.kind = DK_INTEGER;
        e.flags |= TF_HEX_INTEGER;
    }
}

value_node* expand_value(value_node& node) {
    // Old children go first, so a repeated call rebuilds them instead of adding to them; pointers
    // to earlier children are no longer valid. An empty array ends up with no child and gives
    // null.
    node.first_child.reset();
    if (node.type && node.type->kind == vx::TK_RECORD) expand_record(node);
    else if (is_array(node.type)) expand_array(node);
    return node.first_child.get();
}

bool toggle_value(value_node& node) {
    if (!node.composite()) return false;
    node.expanded = !node.expanded;
    if (node.expanded) expand_value(node);
    else node.first_child.reset();
    return true;
}

std::string node_value_text(const value_node& node) {
    if (node.form.kind == DK_NO_TEXT || !node.data) return "";
    const uint8_t* value = node.data;
    // An array's first element may lie apart from its place, or be `data` itself when `bounds` is
    // set; array_data tells the two apart. Other vectors have no `bounds` and go through
    // value_data directly.
    if (node.form.vector() && node.type && is_array(node.type)) value = array_data(node);
    else if (node.form.vector()) value = value_data(node.type, node.data);
    std::string text = value_text(node.form, value);
    if (text.size() > kValueTextLimit) text.resize(kValueTextLimit);
    return text;
}

namespace {

void collect(value_node* node, int depth, std::vector<tree_line>& lines) {
    for (; node; node = node->next_sibling.get()) {
        lines.push_back({node, depth});
        if (node->expanded) collect(node->first_child.get(), depth + 1, lines);
    }
}

}  // namespace

// The lines point into the tree, so they must be gathered again after a node is toggled or
// expanded.
std::vector<tree_line> tree_lines(value_node& root) {
    std::vector<tree_line> lines;
    collect(&root, 0, lines);
    return lines;
}

int tree_width(value_node& root, int indent) {
    int width = 0;
    for (const tree_line& line : tree_lines(root)) {
        const value_node& n = *line.node;
        // The level added to the depth makes room for the picture. With an indent of 2, a
        // collapsed node at depth 1 named "m+3" with text "101" takes 4 + 3 + 1 + 3 = 11
        // characters.
        int chars = (line.depth + 1) * indent + int(n.name.size());
        if (!n.expanded) chars += 1 + int(node_value_text(n).size());
        width = std::max(width, chars);
    }
    return width;
}
