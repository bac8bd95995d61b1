// Fixtures for the object-file and code-stream readers: a host that
// resolves MARK records among a list of visible declarations, and helpers
// that load a file written by the writers or given as bytes.
#pragma once

#include <string>
#include <vector>

#include "core/code_stream_reader.h"
#include "core/context.h"
#include "core/object_reader.h"
#include "writer_test_support.h"

namespace tarn::testing {

class ReadHost : public ScopeHost {
public:
    std::vector<decl_node*> visible;
    int open_scopes = 0;

    void push_scope(decl_list*, decl_node*) override { ++open_scopes; }
    void pop_scope() override { --open_scopes; }
    decl_node* lookup_ident(int name) override {
        for (decl_node* n : visible)
            if (n->name == name) return n;
        return nullptr;
    }
    decl_node* lookup_ident_kind(int name, int kind) override {
        for (decl_node* n : visible)
            if (n->name == name && n->kind == kind) return n;
        return nullptr;
    }
    decl_node* lookup_subprogram(int name, int profile) override {
        for (decl_node* n : visible)
            if (n->name == name && n->kind == kind_subprogram &&
                n->as<subprogram_payload>()->profile == profile)
                return n;
        return nullptr;
    }
};

class ReaderTest : public WriterTest {
protected:
    ReaderTest() {
        context_.host = &read_host_;
        read_host_.current = scope_host_.current;
    }

    // Makes `bytes` the current object file, positioned at its start.
    void use_bytes(const std::string& bytes) {
        std::FILE* f = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        extra_files_.push_back(f);
        context_.current_object = f;
    }
    // Rewinds the file the writers wrote and makes it the current object file.
    void reread_written() {
        std::fflush(file_);
        std::rewind(file_);
        context_.current_object = file_;
    }
    ~ReaderTest() override {
        for (std::FILE* f : extra_files_) std::fclose(f);
    }

    // The nodes of a list in list order.
    static std::vector<decl_node*> nodes_of(const decl_list* list) {
        std::vector<decl_node*> nodes;
        for (const decl_cell* c = list ? list->first : nullptr; c; c = c->next)
            nodes.push_back(c->node);
        return nodes;
    }

    ReadHost read_host_;
    std::vector<std::FILE*> extra_files_;
};

}  // namespace tarn::testing

#define EXPECT_READER_FATAL(statement, message)                    \
    do {                                                           \
        EXPECT_THROW(statement, ::tarn::testing::FatalExit);       \
        ASSERT_FALSE(read_host_.errors.empty());                   \
        EXPECT_EQ(read_host_.errors.back(), std::string(message)); \
    } while (0)
