// Fixtures for the code-stream and object-file writers: an in-memory output
// file, a host with a current region, node builders, and a builder of the
// expected bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core_test_support.h"

namespace tarn::testing {

// Expected bytes, field by field, in the file's encoding.
class Bytes {
public:
    // Writes four bytes, lowest first: 258 becomes 02 01 00 00. The shifts work on the unsigned
    // form, so negative values keep their two's complement bits.
    Bytes& i(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<char>(u >> (8 * k)));
        return *this;
    }
    // The comma fold appends the arguments from left to right, each narrowed to 32 bits, so the
    // argument order is the field order.
    template <class... T>
    Bytes& ints(T... v) {
        (i(static_cast<std::int32_t>(v)), ...);
        return *this;
    }
    // Copies the bit pattern instead of converting the value, then writes it lowest byte first:
    // 1.0 gives six zero bytes, then F0 3F.
    Bytes& r(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        for (int k = 0; k < 8; ++k) bytes_.push_back(static_cast<char>(u >> (8 * k)));
        return *this;
    }
    // Text is followed by a terminating zero byte; use raw() for bytes that must have none.
    Bytes& s(const std::string& text) {
        bytes_ += text;
        bytes_.push_back('\0');
        return *this;
    }
    Bytes& raw(const std::string& more) {
        bytes_ += more;
        return *this;
    }
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

// A host whose scope operations work on one current region.
class ScopeHost : public RecordingHost {
public:
    // Must point to a list before add_to_scope runs, since that dereferences it unchecked.
    // WriterTest supplies an empty one.
    decl_list* current = nullptr;

    // The payload type depends on the kind, so the kind is tested before the cast. Other kinds
    // give null, which find_decl accepts as an empty list.
    decl_list* ident_scope(decl_node* node) override {
        switch (node->kind) {
        case kind_package: return node->as<package_payload>()->region;
        case kind_entity: return node->as<entity_payload>()->region;
        case kind_architecture: return node->as<architecture_payload>()->region;
        default: return nullptr;
        }
    }
    // The first match wins. As add_to_scope puts new cells in front, a later declaration hides an
    // earlier one of the same name.
    decl_node* find_decl(decl_list* list, int name) override {
        for (decl_cell* c = list ? list->first : nullptr; c; c = c->next)
            if (c->node && c->node->name == name) return c->node;
        return nullptr;
    }
    void add_to_scope(decl_node* node) override {
        auto* cell = alloc_record<decl_cell>();
        cell->node = node;
        cell->next = current->first;
        current->first = cell;
    }
};

class WriterTest : public CoreTest {
protected:
    // One temporary file serves as both the object file and the code stream, so output from either
    // writer lands in the same bytes, in the order written.
    WriterTest() : file_(std::tmpfile()) {
        context_.host = &scope_host_;
        context_.current_object = file_;
        context_.code_stream = file_;
        scope_host_.current = alloc_record<decl_list>();
    }
    // Closing a tmpfile() stream also deletes the file.
    ~WriterTest() override { std::fclose(file_); }

    std::string contents() {
        // A stream that was just written must be flushed or repositioned before it is read; the
        // rewind then makes the result start at byte 0.
        std::fflush(file_);
        std::rewind(file_);
        return rest_of_file(file_);
    }

    // Nodes.
    decl_node* node(int name, int kind) { return new_named_node(name, kind); }
    decl_node* predefined(int name, int kind) {
        decl_node* n = node(name, kind);
        n->flags |= flag_predefined;
        return n;
    }
    // Keeps the order of the vector, so callers must pass the newest declaration first to match
    // what add_to_scope builds. An empty vector still gives a list header, with no cells.
    static decl_list* list_of(std::vector<decl_node*> newest_first) {
        auto* list = alloc_record<decl_list>();
        decl_cell** tail = &list->first;
        for (decl_node* n : newest_first) {
            auto* cell = alloc_record<decl_cell>();
            cell->node = n;
            *tail = cell;
            // The tail always points to the link to fill next, so the first cell needs no special
            // case. The final link is never written here and relies on alloc_record returning
            // cleared records.
            tail = &cell->next;
        }
        return list;
    }
    // Item lists have no header, so an empty vector gives null, unlike list_of.
    static item_cell* items_of(std::vector<decl_node*> nodes) {
        item_cell* head = nullptr;
        item_cell** tail = &head;
        for (decl_node* n : nodes) {
            auto* cell = alloc_record<item_cell>();
            cell->node = n;
            *tail = cell;
            tail = &cell->next;
        }
        return head;
    }
    static expr_node* leaf(decl_node* operand, int sign = 0) {
        expr_node* e = new_leaf(operand);
        e->sign = sign;
        return e;
    }
    static expr_node* op(int op, expr_node* left, expr_node* right) {
        return new_operation(op, left, right);
    }
    // An anonymous constant holding an integer of `type`.
    decl_node* int_constant(std::int32_t value, decl_node* type) {
        decl_node* c = node(id_anonymous, kind_constant);
        // A constant's payload is the value record itself, so kind, integer and type are set
        // directly on the node's payload.
        c->as<value_record>()->kind = value_integer;
        c->as<value_record>()->integer = value;
        c->as<value_record>()->type = type;
        return c;
    }
    // STANDARD with INTEGER and NOW (the function with no profile) in its
    // region, newest first.
    void predefine_standard() {
        // Tests that need these nodes must call this first; until then integer_, now_ and
        // standard_ are null. INTEGER goes first in the list, which makes it the newer of the two.
        integer_ = predefined(id_integer, kind_subtype);
        now_ = predefined(id_now, kind_subprogram);
        now_->as<subprogram_payload>()->profile = -1;
        standard_ = predefined(id_standard, kind_package);
        standard_->as<package_payload>()->region = list_of({integer_, now_});
    }

    std::FILE* file_;
    ScopeHost scope_host_;
    decl_node* integer_ = nullptr;
    decl_node* now_ = nullptr;
    decl_node* standard_ = nullptr;
};

}  // namespace tarn::testing

// Runs `statement` and expects fatal() with exactly `message`.
#define EXPECT_WRITER_FATAL(statement, message)                     \
    do {                                                            \
        EXPECT_THROW(statement, ::tarn::testing::FatalExit);        \
        ASSERT_FALSE(scope_host_.errors.empty());                   \
        EXPECT_EQ(scope_host_.errors.back(), std::string(message)); \
    } while (0)
