/*
 * Runs init_compile on a short source text and pins the name ids, the first token and the
 * root-scope nodes it leaves behind. Tests go through start_up, which sets the language mode and
 * hands over the source; when it returns, the first token has already been read. An identifier in
 * that position therefore takes an id before TOC, while one read by a later next_token comes after
 * the ids that start-up enters.
 */
#include "analyzer/driver/driver.h"
#include "analyzer_fixture.h"

namespace tarn::testing {
namespace {

// Start-up enters texts in a fixed order, which fixes the ids above 500.
class StartupTest : public AnalyzerTest {
protected:
    void start_up(std::string_view text, bool vhdl93) {
        context_.core.vhdl93_mode = vhdl93;
        context_.files.source = make_source(text);
        init_compile();
        context_.files.source = nullptr;  // owned by the fixture
    }
    InTempDir dir_;
};

TEST_F(StartupTest, FirstIdentifierAfterAReservedWord) {
    start_up("entity Counter is", true);
    EXPECT_EQ(current_token().kind, kw_entity);
    next_token();
    // The reserved word took no new id and TOC to ROC_V hold 517 to 520, so Counter gets 521.
    EXPECT_EQ(current_token().value, 521);
    EXPECT_STREQ(get_name(517), "TOC");
    EXPECT_STREQ(get_name(520), "ROC_V");
}

TEST_F(StartupTest, FirstIdentifierAfterAReservedWordInVhdl87) {
    start_up("entity Counter is", false);
    next_token();
    // The mode moves every id from TOC on by 14: TOC from 517 to 503 and Counter from 521 to 507.
    EXPECT_EQ(current_token().value, 507);
    EXPECT_STREQ(get_name(501), "VITAL_LEVEL0");
    EXPECT_STREQ(get_name(503), "TOC");
}

TEST_F(StartupTest, IdentifierAsTheFirstTokenIsEnteredBeforeToc) {
    start_up("Counter", true);
    EXPECT_EQ(current_token().value, 517);
    EXPECT_EQ(context_.settings.toc_id, 518);
}

TEST_F(StartupTest, VlNamesAndTheWorkingLibrary) {
    // Both settings must be in place before start_up, because init_compile turns them into ids:
    // the two texts ahead of TOC, the library right after ROC_V.
    context_.settings.vl_texts = {"one", "two"};
    context_.settings.library_index_path = "dir.x/Lib.Name.lib";
    start_up("", true);
    EXPECT_EQ(context_.settings.vl_names, (std::vector<int>{517, 518}));
    EXPECT_EQ(context_.settings.toc_id, 519);
    EXPECT_EQ(context_.settings.roc_v_id, 522);
    EXPECT_EQ(context_.settings.working_library_id, 523);
    // Only the directory and the last extension are cut off, so the inner dot stays.
    EXPECT_STREQ(get_name(523), "Lib.Name");
    EXPECT_EQ(current_token().kind, tok_eof);
}

TEST_F(StartupTest, RootScopeHoldsThePlaceholders) {
    start_up("", true);
    const ErrorNodes& e = error_nodes();
    EXPECT_EQ(e.error_type->kind, kind_universal_type);
    EXPECT_EQ(e.error_type->name, id_universal_integer);
    std::vector<int> kinds;  // of the anonymous nodes; STANDARD adds named ones
    for (decl_cell* c = e.root_region->first; c; c = c->next)
        if (c->node->name == id_anonymous) kinds.push_back(c->node->kind);
    // Newest first: the assertion defaults (the last takes error_constant's
    // place), then the placeholders.
    EXPECT_EQ(kinds,
              (std::vector<int>{kind_constant, kind_constant, kind_constant, kind_attribute,
                                kind_secondary_unit, kind_package, kind_entity, kind_constant,
                                kind_variable, kind_signal, kind_component, kind_subprogram}));
    EXPECT_STREQ(e.error_constant->as<value_record>()->text, "dummy_string");
    EXPECT_STREQ(e.error_entity->as<entity_payload>()->name_constant->as<value_record>()->text,
                 "unknown");
}

}  // namespace
}  // namespace tarn::testing
