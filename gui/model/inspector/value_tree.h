// The value inspector's tree: a signal's value opened level by level, records
// into their fields and arrays one dimension at a time into their elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/model/waves/trace_entry.h"

struct interface_t;
struct simtype;

// The display kind of records, arrays of other elements and dimensions
// before the last: nodes without a value text of their own.
constexpr uint16_t DK_NO_TEXT = 6;

struct value_node {
    bool expanded = false;
    std::string name;
    bool scalar = false;
    // Display flags, kind, literal names and '0'/'1' indexes as the trace
    // windows keep them; `form.element_count` is a vector's element count.
    trace_entry form;
    int dimension = 1;  // the array dimension this node stands for
    const uint8_t* data = nullptr;
    // A further dimension of an unconstrained array: the array's value
    // place, which holds the bounds (`data` is then the first element).
    const uint8_t* bounds = nullptr;
    simtype* type = nullptr;
    std::unique_ptr<value_node> first_child;
    std::unique_ptr<value_node> next_sibling;

    bool composite() const;  // a record or array node: it can be expanded
                             // (a vector shows its text while collapsed)
};

// The root of a signal's tree: its name (without a trailing " +"), value
// place and type, classified; no children.
std::unique_ptr<value_node> make_value_root(const std::string& name, const uint8_t* place,
                                            simtype* type, bool scalar);
// The root of a signal node's tree; null for a node without a value.
std::unique_ptr<value_node> signal_value_root(const interface_t* node);
// Sets the display flags, kind and literal names from the node's type; with
// `integer` the value is shown as a hexadecimal integer.
void classify_value(value_node& node, bool integer);
// Builds the children of a record or of one array dimension; the first.
value_node* expand_value(value_node& node);
// Expands a collapsed composite node or collapses an expanded one (its
// children are freed); false for nodes that cannot be expanded.
bool toggle_value(value_node& node);
// The text of the node's current value; empty for kind DK_NO_TEXT.  Texts
// are cut at 1023 characters.
std::string node_value_text(const value_node& node);

// One drawn line of the tree: the node and its indentation level.
struct tree_line {
    value_node* node;
    int depth;
};
// The lines drawn for the tree: every node, children of expanded nodes below
// their parent.
std::vector<tree_line> tree_lines(value_node& root);
// The tree's width in characters: per line its indentation (`indent`
// characters a level), picture, name and value text; the widest line.
int tree_width(value_node& root, int indent);
