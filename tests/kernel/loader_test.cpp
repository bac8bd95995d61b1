// The executable loader: the design hierarchy, relocations and import
// fix-ups, acceleration-library signals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/loader/hierarchy.h"
#include "kernel/loader/ident_table.h"
#include "kernel/loader/imported_words.h"
#include "kernel/loader/kernel_entries.h"
#include "kernel/services.h"
#include "kernel/values/arithmetic.h"
#include "kernel/values/simtype.h"
#include "loaded_fixture.h"

namespace {

std::vector<std::string> names_of(interface_t* list) {
    std::vector<std::string> names;
    for (interface_t* n = list; n; n = n->next) names.push_back(n->name);
    return names;
}

// Compares full names such as "top.clk" and looks only along this one list, not into children.
// Callers must check for null.
interface_t* child(interface_t* list, const std::string& name) {
    for (interface_t* n = list; n; n = n->next)
        if (name == n->name) return n;
    return nullptr;
}

// The address of an image offset. It holds only while the current image stays loaded.
uintptr_t image_place(uint32_t offset) {
    return reinterpret_cast<uintptr_t>(kernel().loader.image_base) + offset;
}

// GoogleTest makes a new object for each test, so each one loads and links the hierarchy afresh,
// and the destructor of fx unloads it.
class HierarchyTest : public ::testing::Test {
protected:
    LoadedFixture fx{fixture_path("loader_hierarchy.vx")};
    // A failed load stops the test here, before its body follows null pointers. The check cannot
    // sit in a constructor, where a fatal ASSERT does not compile.
    void SetUp() override { ASSERT_TRUE(fx.loaded()) << fx.fatal_text(); }
    interface_t* root() { return kernel().hierarchy.root; }
    interface_t* top() { return root(); }
    // lookup_path on a copy of the text; the node's name or "" for none.
    std::string lookup(const std::string& text, int* position = nullptr) {
        // lookup_path puts a NUL after the name it reads, so it needs text it may change. The copy
        // is also what ends the text, as the vector has no NUL of its own.
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back(0);
        interface_t* n = lookup_path(buf.data(), position);
        return n ? n->name : "";
    }
};

TEST_F(HierarchyTest, ListsHoldTheNodesInReverseStreamOrderWithFullNames) {
    EXPECT_EQ(names_of(root()), std::vector<std::string>{"top"});
    EXPECT_EQ(top()->kind, NODE_BLOCK);
    EXPECT_EQ(
        names_of(top()->children),
        (std::vector<std::string>{"top.r", "top.pairsig", "top.gen(1)", "top.wide", "top.unknown",
                                  "top.unknown", "top.v", "top.u1", "top.clk"}));
    interface_t* clk = child(top()->children, "top.clk");
    ASSERT_NE(clk, nullptr);
    EXPECT_EQ(clk->kind, NODE_SIGNAL);
    EXPECT_STREQ(ident_name(clk->id), "clk");
    EXPECT_EQ(clk->desc->flags, 3u);
    // A scalar has no element nodes and no ".hex" node.
    EXPECT_EQ(clk->children, nullptr);
}

TEST_F(HierarchyTest, ASecondBlockOfTheSameIdIsMergedIntoTheFirst) {
    interface_t* u1 = child(top()->children, "top.u1");
    ASSERT_NE(u1, nullptr);
    // The parent's list has a single "top.u1", and this one list holds what both blocks declared.
    EXPECT_EQ(names_of(u1->children),
              (std::vector<std::string>{"top.u1.sub", "top.u1.x", "top.u1.z", "top.u1.y"}));
    interface_t* sub = child(u1->children, "top.u1.sub");
    EXPECT_EQ(names_of(sub->children), (std::vector<std::string>{"top.u1.sub.a", "top.u1.sub.b"}));
}

TEST_F(HierarchyTest, UnknownBlocksAndSignalsAreHidden) {
    int hidden = 0;
    for (interface_t* n = top()->children; n; n = n->next)
        if (std::string(n->name) == "top.unknown") {
            // Hidden nodes stay in the list under their names, so code that walks it must look at
            // the kind. lookup_path finds neither them nor what lies below them.
            EXPECT_EQ(n->kind, NODE_HIDDEN);
            ++hidden;
        }
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(lookup("top.unknown"), "");
    EXPECT_EQ(lookup("top.unknown.hidden_sig"), "");
}

TEST_F(HierarchyTest, BitVectorHasHexNodeThenElementNodesInOffsetOrder) {
    interface_t* v = child(top()->children, "top.v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(names_of(v->children),
              (std::vector<std::string>{"top.v.hex", "top.v(7)", "top.v(6)", "top.v(5)", "top.v(4)",
                                        "top.v(3)", "top.v(2)", "top.v(1)", "top.v(0)"}));
    uintptr_t base = v->desc->value_place;
    // The element nodes share this one type descriptor, while the ".hex" node keeps the type of
    // the whole vector.
    simtype* bit = array_element_base(v->desc->type);
    ASSERT_NE(bit, nullptr);
    EXPECT_EQ(bit->kind, vx::TK_BIT);
    interface_t* hex = v->children;
    EXPECT_EQ(hex->desc->flags, 3u | SIG_HEX);
    EXPECT_EQ(hex->desc->value_place, base);
    EXPECT_EQ(hex->desc->attribute_place, base);
    EXPECT_EQ(hex->desc->second_signal, base);
    EXPECT_EQ(hex->desc->type, v->desc->type);
    // k is the offset from the start of the value, one byte for each element: "top.v(7)" is at
    // base + 0 and "top.v(0)" at base + 7. The attribute and second-signal places refer to the
    // whole vector, so they do not move with k.
    uintptr_t k = 0;
    for (interface_t* e = hex->next; e; e = e->next, ++k) {
        EXPECT_EQ(e->desc->flags, 3u) << e->name;
        EXPECT_EQ(e->desc->value_place, base + k) << e->name;
        EXPECT_EQ(e->desc->attribute_place, base);
        EXPECT_EQ(e->desc->second_signal, base);
        EXPECT_EQ(e->desc->type, bit);
    }
    // More than 256 elements: only the ".hex" node.
    interface_t* wide = child(top()->children, "top.wide");
    EXPECT_EQ(names_of(wide->children), std::vector<std::string>{"top.wide.hex"});
}

// Loads without link_hierarchy to see the state it starts from. An element's value_place is then a
// plain index, which linking turns into an address from the place of its vector.
TEST(HierarchyUnlinked, ElementNodesHoldTheirOffsetIndexesUntilLinked) {
    LoadedFixture fx(fixture_path("loader_hierarchy.vx"), false);
    ASSERT_TRUE(fx.loaded()) << fx.fatal_text();
    interface_t* v = child(kernel().hierarchy.root->children, "top.v");
    std::vector<uintptr_t> offsets;
    for (interface_t* e = v->children->next; e; e = e->next)
        offsets.push_back(e->desc->value_place);
    EXPECT_EQ(offsets, (std::vector<uintptr_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The stored place is one more than the image offset: the value is at 0xf4, so 0xf5 is kept
    // here. Linking has to take the 1 off again when it makes the address.
    EXPECT_EQ(v->desc->value_place, 0xecu + 8 + 1);  // v_val, counted from 1
    EXPECT_EQ(v->desc->attribute_place, kNoPlace);
    EXPECT_EQ(v->desc->second_signal, kNoPlace);
}

TEST_F(HierarchyTest, LRecordCarriesItsPairAndPlaces) {
    interface_t* p = child(top()->children, "top.pairsig");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->extra_pair, nullptr);
    EXPECT_EQ(p->extra_pair[0], 11);
    EXPECT_EQ(p->extra_pair[1], 22);
    EXPECT_EQ(p->desc->word_a, 5);
    EXPECT_EQ(p->desc->flags, 3u | SIG_ARRAY);
    // An ascending range from 0 to 3, so the element at offset 0 is "(0)". In "top.v" the same
    // offset belongs to the highest index.
    EXPECT_EQ(p->desc->ascending, 1);
    EXPECT_EQ(p->desc->left, 0);
    EXPECT_EQ(p->desc->right, 3);
    EXPECT_EQ(p->desc->second_place, image_place(0xec));  // clk_val
    EXPECT_EQ(*p->desc->event_list, 0u);                  // the shared empty list
    // Both pointers lead to the same empty list, whose first word is the ending 0. Writing through
    // one of them would change the other.
    EXPECT_EQ(p->desc->event_list, p->desc->active_list);
    EXPECT_EQ(names_of(p->children),
              (std::vector<std::string>{"top.pairsig.hex", "top.pairsig(0)", "top.pairsig(1)",
                                        "top.pairsig(2)", "top.pairsig(3)"}));
    // An 'S' record has no pair.
    EXPECT_EQ(child(top()->children, "top.v")->extra_pair, nullptr);
}

TEST_F(HierarchyTest, SignalDescriptorsResolveWithoutATypeTable) {
    interface_t* r = child(top()->children, "top.r");
    ASSERT_NE(r, nullptr);
    simtype* t = r->desc->type;
    ASSERT_EQ(t->kind, vx::TK_RECORD);
    // Each field must have its type resolved before the size of the record can be worked out.
    for (field_node* f = t->fields; f; f = f->next) EXPECT_NE(f->base, nullptr);
    EXPECT_EQ(simtype_size(t, nullptr, 0), 12u);
    // Without a type table the predefined descriptors answer for their names.
    simtype* bit = find_simtype(find_ident("bit"), 0, 0);
    ASSERT_NE(bit, nullptr);
    EXPECT_EQ(bit, predefined_simtype(vx::TK_BIT));
}

// A path starts at the root and its case does not matter. "top.wide(5)" finds nothing because a
// vector of that size gets no element nodes.
TEST_F(HierarchyTest, LookupPathFindsSignalsElementsAndHexNodes) {
    struct Row {
        const char* text;
        const char* found;  // "" for none
    } rows[] = {
        {"top.clk", "top.clk"},
        {"TOP.CLK", "top.clk"},
        {"top.u1.x", "top.u1.x"},
        {"top.u1.sub.b", "top.u1.sub.b"},
        {"top.v", "top.v"},
        {"top.v(3)", "top.v(3)"},
        {"top.v.hex", "top.v.hex"},
        {"top.wide.hex", "top.wide.hex"},
        {"top.wide(5)", ""},
        {"top.gen(1).s", "top.gen(1).s"},
        {"top.u1", ""},  // a block is never a result
        {"top", ""},
        {"top.clkx", ""},  // a scalar followed by more letters
        {"top.clk.x", ""},
        {"u1.x", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(lookup(row.text), row.found) << row.text;
}

TEST_F(HierarchyTest, LookupPathEndsTheNameAndGivesTheNextWord) {
    std::string text = "  top.u1.x   watch";
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    int pos = -1;
    // The two leading spaces are skipped and the name fills indexes 2 to 9. The NUL replaces the
    // space at 10, and the spaces up to 12 are passed over, so the next word is at 13.
    interface_t* n = lookup_path(buf.data(), &pos);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name, "top.u1.x");
    EXPECT_STREQ(buf.data() + 2, "top.u1.x");  // a NUL after the name
    EXPECT_EQ(pos, 13);
    EXPECT_STREQ(buf.data() + pos, "watch");

    // A name at the end of the text: the position is that of the end.
    char alone[] = "top.clk";
    pos = -1;
    ASSERT_NE(lookup_path(alone, &pos), nullptr);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(alone[pos], 0);
}

// Goes from an address back to a name. A scalar gives its bare identifier, but an element gives
// its full path.
TEST_F(HierarchyTest, PlaceNameNamesTheSignalAtAnAddress) {
    EXPECT_STREQ(place_name(root(), image_place(0xec)), "clk");  // a scalar: its identifier
    const uint32_t v_val = 0xec + 8;
    // The vector, its ".hex" node and its first element all share this address, and the element
    // comes last in the list.
    EXPECT_STREQ(place_name(root(), image_place(v_val)), "top.v(7)");  // last child with that place
    // Offset 5 in a vector that counts down from 7 is element 2.
    EXPECT_STREQ(place_name(root(), image_place(v_val + 5)), "top.v(2)");
    EXPECT_EQ(place_name(root(), image_place(0xeb)), nullptr);
    EXPECT_EQ(place_name(root(), image_place(kernel().loader.image_size)),
              nullptr);  // outside the image
    EXPECT_EQ(place_name(root(), 0), nullptr);
}

// The list has each signal once, without its ".hex" and element nodes. A block adds its signals
// but not its own name, and hidden nodes add nothing.
TEST_F(HierarchyTest, SignalNameListsCoverVisibleSignalsOfASubtree) {
    std::string list;
    signal_names_list(list, root());
    EXPECT_EQ(list,
              "top.r,top.pairsig,top.gen(1).s,top.wide,top.v,top.u1.sub.a,top.u1.sub.b,top.u1.x,"
              "top.u1.z,top.u1.y,"
              "top.clk,");
    // The length counts the comma after the last name as well, so it is the exact size of the
    // text.
    EXPECT_EQ(signal_names_length(root()), list.size());
    interface_t* u1 = child(top()->children, "top.u1");
    std::string sub;
    signal_names_list(sub, u1->children);
    EXPECT_EQ(sub, "top.u1.sub.a,top.u1.sub.b,top.u1.x,top.u1.z,top.u1.y,");
    EXPECT_EQ(signal_names_length(u1->children), sub.size());
}

TEST(Loader, RelocationsAndImportFixupsPatchTheImage) {
    LoadedFixture fx(fixture_path("loader_links.vx"));
    ASSERT_TRUE(fx.loaded()) << fx.fatal_text();
    const uintptr_t base = reinterpret_cast<uintptr_t>(fx.image());
    // Offsets of four neighbouring words in the fixture's data. Each shows a different treatment:
    // left as it was, relocated, bound to an import, and bound to an import with an offset added.
    const uint32_t word_a = 0xec, ptr = 0xf0, cur = 0xf4, stack8 = 0xf8;
    EXPECT_EQ(fx.word(word_a), 0x11223344u);
    EXPECT_EQ(fx.word(ptr), base + word_a);  // relocated
    EXPECT_EQ(fx.word(cur), reinterpret_cast<uintptr_t>(&kernel().imported.current_process));
    // The 8 is added to the address of the import and not lost when the word is patched.
    EXPECT_EQ(fx.word(stack8), reinterpret_cast<uintptr_t>(&kernel().imported.kernel_stack) + 8);

    // mov eax, [ptr]: the displacement was relocated.
    uint32_t load_site = fx.word(0x104) - base;
    // The opcode is one byte, so its address operand starts at load_site + 1.
    EXPECT_EQ(fx.image()[load_site], 0xa1);
    EXPECT_EQ(fx.word(load_site + 1), base + ptr);
    // call and jmp: the operands reach the kernel entries.
    uint32_t call_site = fx.word(0xfc) - base;
    ASSERT_EQ(fx.image()[call_site], 0xe8);
    // The operand of a relative call counts from the end of the instruction, which is 5 bytes
    // long: target = site + 5 + operand. With 32-bit addresses the sum wraps, so an entry below
    // the image is reached too.
    EXPECT_EQ(base + call_site + 5 + fx.word(call_site + 1),
              reinterpret_cast<uintptr_t>(&int_power));
    uint32_t jump_site = fx.word(0x100) - base;
    ASSERT_EQ(fx.image()[jump_site], 0xe9);
    EXPECT_EQ(base + jump_site + 5 + fx.word(jump_site + 1),
              reinterpret_cast<uintptr_t>(&resume_stub));

    // The start list gives offsets into the image, not addresses.
    EXPECT_EQ(fx.starts(), std::vector<uint32_t>{load_site});
    EXPECT_EQ(kernel().loader.data_size, 0x110u);
}

TEST(Loader, EveryImportIdIsBound) {
    // Import ids run from 1 to IMP_COUNT, both included. The numbers just outside that range give
    // 0 instead of an address.
    for (uint32_t id = 1; id <= vx::IMP_COUNT; ++id) EXPECT_NE(import_address(id), 0u) << id;
    EXPECT_EQ(import_address(0), 0u);
    EXPECT_EQ(import_address(vx::IMP_COUNT + 1), 0u);
}

TEST(Loader, AMissingFileCannotBeOpened) {
    LoadedFixture fx("no-such-file.vx");
    EXPECT_EQ(fx.fatal_text(), "S0005 : Could not open binary file");
}

TEST(Loader, LoadingAgainBuildsEverythingAnew) {
    {
        // The inner block ends the life of the first fixture, so its unloading is complete before
        // the checks that follow.
        LoadedFixture first(fixture_path("loader_hierarchy.vx"));
        ASSERT_TRUE(first.loaded());
    }
    EXPECT_EQ(kernel().hierarchy.root, nullptr);
    EXPECT_EQ(kernel().loader.image_base, nullptr);
    // The identifier table was emptied too: "clk" was known to the first design, and looking it up
    // now leads to an empty name.
    EXPECT_STREQ(ident_name(find_ident("clk")), "");
    LoadedFixture second(fixture_path("loader_links.vx"));
    ASSERT_TRUE(second.loaded()) << second.fatal_text();
    // This fixture has no hierarchy, so a root here could only be left over from the first load.
    EXPECT_EQ(kernel().hierarchy.root, nullptr);
}

TEST(AxInterface, PortsBecomeSignalsOfTheNamedBlock) {
    // Left unlinked because the ports must be added before link_hierarchy turns the stored places
    // into addresses.
    LoadedFixture fx(fixture_path("loader_ax.vx"), false);
    ASSERT_TRUE(fx.loaded()) << fx.fatal_text();
    // The literal's own closing NUL ends "b", so the array holds three names, "a", "" and "b",
    // matching the count of 3 passed below.
    const char names[] = "a\0\0b";  // an empty name makes no node but takes a place
    load_ax_interface("lib:top:cell", 3, names, 0xec + 1, 16);
    link_hierarchy(kernel().hierarchy.root);
    interface_t* cell = kernel().hierarchy.root->children;
    ASSERT_STREQ(cell->name, "top.cell");
    // "q" is the block's own signal from the file, and the ports follow it in the order of their
    // names.
    EXPECT_EQ(names_of(cell->children),
              (std::vector<std::string>{"top.cell.q", "top.cell.a", "top.cell.b"}));
    interface_t* b = cell->children->next->next;
    EXPECT_EQ(b->id, 0);
    EXPECT_EQ(b->desc->flags, uint32_t(SIG_AX));
    // The first port's place is given as 0xec + 1, counted from 1, and the ports are 16 apart. The
    // empty name uses up the second place, so "b" is at 0xec + 2 * 16.
    EXPECT_EQ(b->desc->value_place, image_place(0xec + 32));
    EXPECT_EQ(b->desc->type, find_simtype(find_ident("std_logic"), 0, 1));
    EXPECT_EQ(b->desc->attribute_place, kNoPlace);

    test_front_end().reset();
    // A block that is not in the hierarchy is a fatal error: the ports are not dropped silently
    // and no block is made for them.
    EXPECT_THROW(load_ax_interface("lib:top:nosuch", 1, "x", 1, 16), FatalError);
    EXPECT_EQ(test_front_end().output, "S0001 : Internal error: load_ax_interface.\n");
}

}  // namespace
