#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/object_file.h"
#include "code_rewriter.h"
#include "reader_test_support.h"

namespace tarn {
namespace {

using testing::Bytes;
using testing::ReaderTest;
using testing::Rewriter;

class CodeStreamReaderTest : public ReaderTest {
protected:
    CodeStreamReaderTest() {
        integer_ = predefined(id_integer, kind_subtype);
        read_host_.visible = {integer_};
    }

    // Declarations the code below refers to (ids in brackets):
    //   units entity [10] "ent", architecture [11] "rtl", package [12] "pk";
    //   [1] INTEGER; signal s [31]; process [39] with variables v1 [33]
    //   and v2 [35] (region v2, v1); block [41]; loop [43]; generate [45];
    //   anonymous subtype [48] 1 to 3; loop parameter i [50]; function
    //   f [52]; instance u [54].
    static Bytes declarations() {
        Bytes b;
        b.i(10)
            .i(600)
            .s("other")
            .i(601)
            .s("ent")
            .i(602)
            .s("rtl")
            .i(603)
            .s("pk")
            .i(604)
            .s("s")
            .i(605)
            .s("proc")
            .i(606)
            .s("i")
            .i(607)
            .s("f")
            .i(608)
            .s("u")
            .i(609)
            .s("v");
        b.ints(3)
            .ints(10, 601, kind_entity, 0, 20, 0, 601)
            .ints(11, 602, kind_architecture, 0, 21, 0, 601)
            .ints(12, 603, kind_package, 0, 22, 0, 603);
        b.ints(51, 1, id_integer, kind_subtype)
            .ints(17, 30, 1, 0)
            .ints(47, 31, 604, kind_signal, 0, 30, 601, 0)
            .ints(13, 32, 1, 0)
            .ints(47, 33, 609, kind_variable, 0, 32, 601, 0)
            .ints(13, 34, 1, 0)
            .ints(47, 35, 609, kind_variable, 0, 34, 601, 0)
            .ints(45, 36, 33, 0)
            .ints(45, 37, 35, 36)
            .ints(43, 38, 37)
            .ints(47, 39, 605, kind_process, 0, 38, 601, 0)
            .ints(29, 40, 0, 0, 0, 0, 0)
            .ints(47, 41, 126, kind_block, 0, 40, 601, 0)
            .ints(40, 42, 0)
            .ints(47, 43, 126, kind_loop, 0, 42, 601, 0)
            .ints(30, 44, 0)
            .ints(47, 45, 126, kind_generate, 0, 44, 601, 0)
            .ints(48, 46, range_integer, 1, 0, 0, 1, 3)
            .ints(4, 47, 1, 46, 0)
            .ints(47, 48, 126, kind_subtype, 0, 47, 601, 0)
            .ints(13, 49, 48, 0)
            .ints(47, 50, 606, kind_variable, 0, 49, 601, 0)
            .ints(25, 51, 0, 0, 1, 9, 1)
            .ints(47, 52, 607, kind_subprogram, 1, 51, 603, 0)
            .ints(44, 53, 0, 0, 5)
            .ints(47, 54, 608, kind_instance, 0, 53, 601, 0)
            .ints(27, 20, 0, 0, 0, 0, 0)
            .ints(26, 21, 0, 10, 0, 0)
            .ints(31, 22, 0, 0, 0)
            .ints(60);
        return b;
    }

    static Bytes leaf_s() { return Bytes().ints(0, 0, 0, 31); }
};

// Every statement and Name form the grammar has reads into records that
// write back into the same bytes.
TEST_F(CodeStreamReaderTest, EveryStatementAndNameFormReadsBackExactly) {
    Bytes body;  // statements of the function f
    body.ints(13, 22, 0, 1).raw(leaf_s().str()).i(-1);

    Bytes process;  // statements of the process
    process
        .ints(1, 5, 0, 31, -1, -1, -1)  // wait on s
        .ints(2, 6)
        .raw(leaf_s().str())  // assert s
        .ints(0, 0, 16, value_string, -1)
        .s("msg")
        .i(-1)                                             //   report "msg"
        .ints(3, 7, 0, 0, 16, value_integer, 0, 1, 5, -1)  // report 5
        .ints(4, 8, 2, -1, 5)
        .raw(leaf_s().str())  // s <= transport
        .ints(0, 0, 16, value_time, 0, 1)
        .r(1e6)  //   s after 1 ns,
        .ints(5)
        .raw(leaf_s().str())
        .ints(-1, -1, 0, 31)                                     //   s;
        .ints(6, 9, 23, 0, 35, 0, 1, 0, 0, -1, 0, 1, 2)          // v2(1 to 2) :=
        .ints(0, 0, 36, 0, 52, 34, 0, 609, -1, 0, 31, 0, 1, -1)  //   f(v => s)
        .ints(7, 10, 32, 607, 600, 603, 4)                       // p(s + -s)
        .ints(34, 2, 0, 14, 0)
        .raw(leaf_s().str())
        .ints(0, 1, 0, 31)
        .ints(0, 1, -1)
        .ints(8, 11)
        .raw(leaf_s().str())
        .ints(14, 11, -1)  // if s then null;
        .ints(8)
        .raw(leaf_s().str())
        .i(-1)
        .i(-1)  // elsif s then end if
        .ints(9, 12)
        .raw(leaf_s().str())
        .ints(0, 1)  // case s is
        .ints(10, 2)
        .raw(leaf_s().str())  //   when s | 1 to 2
        .ints(1, 0, 1, -1, 0, 1, 2, -1, -1)
        .ints(10, 3, -1, 14, 12, -1, -1)              //   when others => null;
        .ints(11, 13, 0, 43, 0, 0, 21, -1, 0, 31)     // next lp when s.all
        .ints(12, 14, -1, 0, 0, 24, 0, 31, 0, 1, -1)  // exit when s'x
        .ints(13, 15, 0, 1, 0, 0, 35, 0, 1)           // return (s.s => s,
        .raw(leaf_s().str())
        .ints(0, 21, 604, 0, 31, -1)  //   others => <empty>)
        .ints(0, 0, -1, 3, -1, -1)
        .ints(17, 16, 0, 43, -1, 0, 50, 0, 48, 14, 17, -1)  // for i in 1 to 3 loop
        .i(-1);

    Bytes arch;
    arch.ints(21, 0, 0, 52)
        .raw(body.str())  // body of f
        .ints(16, 4, 0, 39, 0, 31, -1)
        .raw(process.str())  // process (s)
        .ints(18, 17, 0, 45)
        .raw(leaf_s().str())
        .ints(-1, -1, -1)             // if s generate
        .ints(19, 18, 0, 41, -1, -1)  // block
        .ints(23, 19, 5, -1, 5, 5)
        .raw(leaf_s().str())
        .ints(-1, -1)  // s <= s when s
        .raw(leaf_s().str())
        .ints(5, -1, -1, -1, 0, 31)  //   else unaffected
        .ints(24, 20, 0, -1)
        .raw(leaf_s().str())
        .ints(0, 1)  // with s select
        .ints(5, 5)
        .raw(leaf_s().str())
        .ints(-1, -1, 3, -1, -1, 0, 31)  //   s <= s when others
        .i(-1);
    Bytes arch_with_instance;
    std::string arch_text = arch.str();
    arch_with_instance.raw(arch_text.substr(0, arch_text.size() - 4))
        .ints(31, 0, 0, 54, -1, 0, 31, -1, -1);  // u port map (s)

    Bytes file = declarations();
    file.ints(25, 0, 10, -1)
        .ints(26, 0, 11)
        .raw(arch_with_instance.str())
        .ints(27, 0, 12, 22)
        .ints(28, 0, 12, 21, 0, 0, 52)
        .raw(body.str())
        .ints(22)
        .ints(29);
    use_bytes(file.str());
    context_.reader.object_name = 600;
    load_object();

    code_unit* units = nullptr;
    read_units(&units);
    std::vector<code_unit*> list;
    for (code_unit* u = units; u; u = u->next) list.push_back(u);
    // Newest first: the body of the package body, the package body, the
    // package, the architecture, the body met inside it, the entity.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0]->node, list[4]->node);
    EXPECT_EQ(list[0]->file, 600);
    EXPECT_EQ(list[4]->file, 0);
    EXPECT_EQ(list[3]->node->kind, kind_architecture);
    EXPECT_EQ(list[5]->node->kind, kind_entity);
    EXPECT_EQ(list[1]->statements, nullptr);
    EXPECT_EQ(list[0]->node->flags & subprogram_flag::body_read, subprogram_flag::body_read);

    Rewriter rewriter(context_.reader);
    rewriter.statements(list[3]->statements);
    EXPECT_EQ(rewriter.out.str(), arch.str());
    Rewriter again(context_.reader);
    again.statements(list[0]->statements);
    EXPECT_EQ(again.out.str(), body.str());

    // The instance statement filled the instance node and left the list.
    EXPECT_EQ(context_.reader.instance_count, 1);
    decl_node* instance = static_cast<decl_node*>(context_.reader.pages[0][54].record);
    auto* ip = instance->as<instance_payload>();
    EXPECT_EQ(ip->generic_map, nullptr);
    ASSERT_NE(ip->port_map, nullptr);
    EXPECT_EQ(ip->port_map->node, static_cast<decl_node*>(context_.reader.pages[0][31].record));

    // The process region is in declaration order now.
    decl_node* proc = static_cast<decl_node*>(context_.reader.pages[0][39].record);
    decl_cell* first = proc->as<process_payload>()->region->first;
    EXPECT_EQ(first->node, static_cast<decl_node*>(context_.reader.pages[0][33].record));
}

TEST_F(CodeStreamReaderTest, OutsideReferencesShareOnePlaceholderPerDeclaration) {
    // The name table of an otherwise empty file, then the references.
    use_bytes(Bytes()
                  .ints(1, 600)
                  .s("far")
                  .ints(0, 60)
                  .ints(32, 600, 289, 318, 4)
                  .ints(32, 600, 289, 318, 4)
                  .ints(32, 600, 289, 318, 5)
                  .ints(21, -1, 32, 600, 289, 318, 4)
                  .str());
    load_object();
    decl_node *a, *b, *c, *s;
    read_name(&a);
    read_name(&b);
    read_name(&c);
    read_name(&s);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->kind, kind_placeholder);
    EXPECT_EQ(a->name, lookup_name("far"));
    EXPECT_EQ(a->object_id, 4);
    EXPECT_EQ(s->kind, kind_selected_name);
    EXPECT_EQ(s->as<selected_name_payload>()->suffix, -1);
    EXPECT_EQ(s->flags & 1u, 0u);
    EXPECT_EQ(s->as<selected_name_payload>()->prefix, a);
}

TEST_F(CodeStreamReaderTest, SmallFormsReadAsThePartsOfTheirRecords) {
    use_bytes(Bytes()
                  .ints(0, 0, 60)
                  .ints(-1)                        // an empty statement list
                  .ints(29)                        // a section without units
                  .ints(35, -1, 0, 0, -1, -1, -1)  // aggregate: one empty element
                  .str());
    load_object();
    stmt_record* empty = read_stmt();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->next, nullptr);

    auto* earlier = alloc_record<code_unit>();
    code_unit* list = earlier;
    read_units(&list);
    EXPECT_EQ(list, earlier);
    EXPECT_EQ(list->next, nullptr);

    decl_node* aggregate;
    read_name(&aggregate);
    auto* elements = aggregate->as<aggregate_payload>()->elements;
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->expr, nullptr);
    EXPECT_EQ(elements->choices, nullptr);
    EXPECT_EQ(elements->next, nullptr);
}

TEST_F(CodeStreamReaderTest, BrokenCodeIsAnInternalErrorOrAnInvalidFile) {
    struct Broken {
        const char* why;
        std::string code;
        const char* message;
    };
    std::vector<Broken> cases = {
        {"unit tag", Bytes().ints(30).str(), "C0034 : Internal error in read_units"},
        {"statement opcode", Bytes().ints(25, -1, 99, 0).str(),
         "C0034 : Internal error in read_stmt"},
        {"instance of a node that is none", Bytes().ints(25, -1, 31, 0, -1, -1, -1).str(),
         "C0179 : Invalid object file"},
        {"unknown name tag", Bytes().ints(25, 17).str(), "C0179 : Invalid object file"},
        {"name of an id no record defines", Bytes().ints(25, 0, 777).str(),
         "C0179 : Invalid object file"},
        {"constant with a negative count", Bytes().ints(25, 16, 5, -1, -3).str(),
         "C0179 : Invalid object file"},
        {"section cut short", Bytes().ints(26, -1, 14).str(), "C0190 : Error reading object file"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.why);
        use_bytes(Bytes().ints(0, 0, 60).raw(c.code).str());
        load_object();
        code_unit* list = nullptr;
        EXPECT_READER_FATAL(read_units(&list), c.message);
    }
}

}  // namespace
}  // namespace tarn
