// The elaborator's name table, scopes, lookups and printers.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "elaborator/names/elab_name_table.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

using NameTableTest = ElabTest;
using ScopesTest = ElabTest;

// Ids are fixed by position in the predefined table, so code elsewhere can name an entry by
// number. An id with no entry gives the text "unknown" rather than a null pointer.
TEST_F(NameTableTest, FixedIdsAndOperatorSpellings) {
    EXPECT_STREQ(get_name(14), "f_add");
    EXPECT_STREQ(get_name(81), "mod");
    EXPECT_STREQ(get_name(46), "f_and");
    EXPECT_STREQ(get_name(494), "f_to_int");
    EXPECT_STREQ(get_name(263), "integer");
    // Ids the analyzer's table has and this one lacks, and ids without text.
    for (int id : {126, 127, 130, 288, 349, 352, 358, 362, 393, 490})
        EXPECT_STREQ(get_name(id), "unknown") << id;
    EXPECT_EQ(ElabNameTable::predefined_count(), 221);
}

TEST_F(NameTableTest, CaseRuleAndExtendedIdentifiers) {
    int clock = lookup_name("clock");
    EXPECT_EQ(clock, first_runtime_id);
    EXPECT_EQ(lookup_name("Clock"), clock);
    EXPECT_EQ(lookup_name("CLOCK"), clock);
    int upper = lookup_name("\\Clock\\");
    int lower = lookup_name("\\clock\\");
    EXPECT_NE(upper, lower);
    EXPECT_NE(upper, clock);
    EXPECT_NE(lower, clock);
    EXPECT_EQ(lower, first_runtime_id + 2);
    // A repeated lookup finds the existing entry and uses up no id.
    EXPECT_EQ(lookup_name("\\Clock\\"), upper);
}

TEST_F(NameTableTest, WrittenTableHoldsOnlyNames) {
    std::FILE* out = std::tmpfile();
    context_.core.names().write_names(out);
    // Switching a stream from writing to reading needs a repositioning call, and the count stands
    // at the very start of the file.
    std::rewind(out);
    std::int32_t count = 0;
    ASSERT_EQ(std::fread(&count, 4, 1, out), 1u);
    // Fewer than the 221 predefined entries are written: operator names such as f_add are left
    // out, textio stays.
    EXPECT_EQ(count, 110);
    std::string rest;
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(out)) != EOF;) rest.push_back(static_cast<char>(c));
    EXPECT_EQ(rest.find("f_add"), std::string::npos);
    EXPECT_NE(rest.find("textio"), std::string::npos);
    std::fclose(out);
}

std::string printed(void (*print)(std::string_view), const std::string& message) {
    ::testing::internal::CaptureStdout();
    // The capture must be running before the printer is called, and captures cannot nest, so
    // callers do not use this helper inside one of their own.
    print(message);
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(ScopesTest, PrintersWithAndWithoutContext) {
    EXPECT_EQ(printed(print_error, "C0040 : Multiple occurrences of an others specification"),
              "Error C0040 : Multiple occurrences of an others specification.\n");
    // From here on each message starts with this text and " : ". The error above was printed
    // without it but still counts, which makes two errors and one warning below.
    context_.diagnostics.context_text = "top.vhd(12)";
    EXPECT_EQ(printed(print_warning, "C0008 : something"),
              "top.vhd(12) : Warning C0008 : something.\n");
    EXPECT_EQ(printed(print_error, "C0041 : x"), "top.vhd(12) : Error C0041 : x.\n");
    EXPECT_EQ(context_.diagnostics.error_count, 2);
    EXPECT_EQ(context_.diagnostics.warning_count, 1);
    // Long texts are printed whole.
    std::string long_text(5000, 'x');
    EXPECT_EQ(printed(print_error, long_text), "top.vhd(12) : Error " + long_text + ".\n");
}

TEST_F(ScopesTest, DuplicateDeclarationKeepsTheFirstNode) {
    int x = lookup_name("x");
    decl_node* first = declare(x, kind_signal);
    ::testing::internal::CaptureStdout();
    // The second declaration reports the clash and hands back the first node, so callers always
    // get a usable declaration. The expected text has "Error" and the period twice because the
    // message brings its own and the printer's frame adds another pair.
    decl_node* second = declare(x, kind_signal);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error Error duplicate definition..\n");
    EXPECT_EQ(second, first);
    // Anonymous declarations are exempt from the duplicate check, and each call makes a new node.
    EXPECT_NE(declare(id_anonymous, kind_signal), declare(id_anonymous, kind_signal));
    // Physical units of another kind are returned silently.
    int u = lookup_name("u");
    decl_node* unit = declare(u, kind_primary_unit);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(declare(u, kind_secondary_unit), unit);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ScopesTest, InnerRegionsHideOuterOnes) {
    int x = lookup_name("x");
    decl_node* outer = declare(x, kind_signal);
    push_scope(new_decl_list(), nullptr);
    decl_node* inner = declare(x, kind_constant);
    EXPECT_EQ(lookup_ident(x), inner);
    // A lookup by kind passes over the inner constant, which does not match, and goes on to the
    // outer region. The plain lookup stops at the first x it meets.
    EXPECT_EQ(lookup_ident_kind(x, kind_signal), outer);
    pop_scope();
    EXPECT_EQ(lookup_ident(x), outer);
}

TEST_F(ScopesTest, UndefinedNamesGetAPlaceholderOnce) {
    int y = lookup_name("y");
    ::testing::internal::CaptureStdout();
    // The placeholder is entered under the name, so later uses of y find it and the error is
    // reported once.
    decl_node* placeholder = lookup_defined(y);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error y is an undefined identifier.\n");
    EXPECT_EQ(placeholder->kind, kind_unresolved);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lookup_defined(y), placeholder);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ScopesTest, SelectedNamesResolveThroughOwnedFrames) {
    decl_node* p = declare(lookup_name("p"), kind_package);
    auto* selected = alloc_record<decl_node>();
    selected->kind = kind_selected_name;
    auto* payload = alloc_record<selected_name_payload>();
    payload->prefix = p;
    payload->suffix = lookup_name("x");
    selected->payload = payload;
    // No frame belongs to p yet, so the suffix cannot be looked up and the prefix itself is the
    // result.
    EXPECT_EQ(resolve_selected(selected), p);
    decl_list* region = new_decl_list();
    // The second argument makes p the owner of the region. That link is what lets p.x find the x
    // declared next.
    push_scope(region, p);
    decl_node* x = declare(payload->suffix, kind_constant);
    EXPECT_EQ(resolve_selected(selected), x);
    pop_scope();
}

TEST_F(ScopesTest, ConfigurationSpecificationConflicts) {
    int component = lookup_name("comp");
    auto spec = [&](unsigned form) {
        decl_node* n = declare(id_anonymous, kind_config_spec);
        n->flags = form;
        auto* p = n->as<config_spec_payload>();
        // From the second call on, comp already exists: declare reports a duplicate and returns
        // the first node. All three specifications therefore share one component, and two
        // duplicate messages come before the conflicts in the captured text.
        p->component = declare(component, kind_component);
        p->binding = alloc_record<binding_record>();
        p->binding->entity = declare(id_anonymous, kind_entity);
        return n;
    };
    ::testing::internal::CaptureStdout();
    spec(2);
    decl_node* all = spec(2);
    spec(1);
    // No specification names u1, so the lookup falls back on the general ones. It reports the
    // conflicts and still returns a result, the later of the two of form 2.
    EXPECT_EQ(find_config_spec(lookup_name("u1"), component), all);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error Error duplicate definition..\nError Error duplicate definition..\n"
              "Error C0041 : Multiple occurrences of an all specification.\n"
              "Error C0043 : Others and all specifications can not be used together.\n");
}

}  // namespace
}  // namespace tarn::elab::testing
