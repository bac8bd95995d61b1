// Scopes and declarative regions: the duplicate check, the frame indexes
// over shared lists, the two stacks and what clears them.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "analyzer/semantics/root_scope.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/visibility.h"
#include "analyzer_fixture.h"

namespace tarn::testing {
namespace {

class ScopesTest : public AnalyzerTest {
protected:
    ScopesTest() { init_root_scope(); }

    // A node of `kind` owning a new region, pushed as the current region.
    decl_node* open(int kind, int name = id_anonymous) {
        decl_node* owner = new_node();
        owner->name = name;
        owner->kind = kind;
        alloc_payload(owner);
        decl_list* region = new_decl_list();
        switch (kind) {
        case kind_entity: owner->as<entity_payload>()->region = region; break;
        case kind_architecture: owner->as<architecture_payload>()->region = region; break;
        case kind_package: owner->as<package_payload>()->region = region; break;
        case kind_subprogram: owner->as<subprogram_payload>()->region = region; break;
        default: break;
        }
        push_scope(region, owner);
        return owner;
    }

    static int count(const decl_list* list) {
        int n = 0;
        for (const decl_cell* c = list->first; c; c = c->next) ++n;
        return n;
    }

    int id(const char* text) { return get_name_id(text); }
};

// Seconds the fastest of three runs of `work` took: timing checks must not
// fail because the machine was busy once.
template <class Work>
double best_of_three(Work work) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

TEST_F(ScopesTest, DuplicateReportsOnceAndKeepsTheFirstDeclaration) {
    open(kind_architecture);
    int x = id("x");
    decl_node* first = declare(x, kind_signal);
    decl_node* second = declare(x, kind_signal);
    EXPECT_EQ(output(), "Error C0039 : Duplicate definition of x.\n");
    EXPECT_EQ(errors(), 1);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->name, x);  // unattached, but usable
    EXPECT_EQ(count(current_decls()), 1);
    EXPECT_EQ(lookup_ident(x), first);
}

TEST_F(ScopesTest, ArchitectureDeclarationsClashWithTheEntityRegion) {
    open(kind_entity, id("e"));
    declare(id("p"), kind_signal);
    open(kind_architecture, id("a"));
    declare(id("p"), kind_signal);
    EXPECT_EQ(errors(), 1);

    // Only a region directly above an entity's: not a process inside the
    // architecture.
    open(kind_process);
    declare(id("p"), kind_signal);
    EXPECT_EQ(errors(), 1);
}

TEST_F(ScopesTest, KindsThatMayShareAName) {
    int lib = id("lib");
    declare_new(lib, kind_library);
    declare(lib, kind_entity);  // an entity named like a library

    open(kind_package);
    int unit = id("u");
    declare(unit, kind_primary_unit);
    declare(unit, kind_secondary_unit);  // units clash only with their own kind
    int c = id("c");
    declare(c, kind_constant);
    declare(c, kind_secondary_unit);
    declare(id_anonymous, kind_constant);
    declare(id_anonymous, kind_constant);  // the anonymous name never clashes
    EXPECT_EQ(errors(), 0);

    int v = id("v");
    declare(v, kind_secondary_unit);
    declare(v, kind_secondary_unit);
    EXPECT_EQ(errors(), 1);
}

TEST_F(ScopesTest, FindDeclPrefersTheExpectedKind) {
    decl_list* list = new_decl_list();
    push_scope(list, nullptr);
    int x = id("x");
    decl_node* entity = declare_new(x, kind_entity);
    decl_node* package = declare_new(x, kind_package);  // later: first in the list
    EXPECT_EQ(find_decl(list, x), package);
    {
        ExpectedKind wanted(kind_entity);
        EXPECT_EQ(find_decl(list, x), entity);
        EXPECT_EQ(find_decl(list, id("y")), nullptr);
    }
    EXPECT_EQ(expected_kind(), no_expected_kind);
    EXPECT_EQ(find_decl(nullptr, x), nullptr);
}

TEST_F(ScopesTest, ClearScopesLeavesTheRootAlone) {
    decl_list* root = current_decls();
    open(kind_entity);
    open(kind_architecture);
    push_use_scope(new_decl_list(), nullptr);
    push_use_scope(new_decl_list(), nullptr);
    push_use_scope(nullptr, nullptr);  // ignored
    EXPECT_EQ(scopes().use_depth, 2);
    clear_scopes();
    EXPECT_EQ(current_decls(), root);
    EXPECT_EQ(scopes().open_top->outer, nullptr);
    EXPECT_EQ(scopes().use_top, nullptr);
    EXPECT_EQ(scopes().use_depth, 0);
}

TEST_F(ScopesTest, RestoreDropsTheUseFramesPushedSinceTheSave) {
    decl_list* a = new_decl_list();
    push_use_scope(a, nullptr);
    {
        UseScopeMark mark;
        push_use_scope(new_decl_list(), nullptr);
        {
            UseScopeMark inner;
            push_use_scope(new_decl_list(), nullptr);
            EXPECT_EQ(scopes().use_depth, 3);
        }
        EXPECT_EQ(scopes().use_depth, 2);
    }
    EXPECT_EQ(scopes().use_depth, 1);
    EXPECT_EQ(scopes().use_top->list, a);
}

TEST_F(ScopesTest, EachFrameKeepsItsOwnIndexOfASharedList) {
    decl_node* package = open(kind_package, id("pkg"));
    decl_list* region = current_decls();
    int early = id("early");
    int late = id("late");
    decl_node* before = declare(early, kind_constant);
    push_use_scope(region, package);                  // the same list, use-visible too
    decl_node* after = declare(late, kind_constant);  // through the open frame only

    auto visible = [](int name) {
        std::vector<decl_node*> found;
        visible_iteration it;
        for (decl_node* d = visible_begin(it, name); d; d = visible_next(it)) found.push_back(d);
        return found;
    };
    EXPECT_EQ(visible(early), (std::vector<decl_node*>{before, before}));
    EXPECT_EQ(visible(late), (std::vector<decl_node*>{after}));

    // Walking whole lists sees the shared list's new member in both frames.
    std::vector<decl_node*> all;
    visible_all_iteration it;
    for (decl_node* d = visible_all_begin(it, late); d; d = visible_all_next(it)) all.push_back(d);
    EXPECT_EQ(all, (std::vector<decl_node*>{after, after}));

    // add_decl enters through the innermost open frame holding the list.
    decl_node* extra = new_node();
    extra->name = id("extra");
    add_decl(region, extra);
    EXPECT_EQ(visible(extra->name), (std::vector<decl_node*>{extra}));
    EXPECT_EQ(region->first->node, extra);
}

TEST_F(ScopesTest, BucketsListEarlierDeclarationsFirstAndLaterAddedOnesBeforeThem) {
    // Names 1024 apart share a bucket.
    decl_list* list = new_decl_list();
    int x = id("x");
    decl_node* n1 = new_node();
    decl_node* n2 = new_node();
    n1->name = n2->name = x;
    n1->kind = n2->kind = kind_constant;
    add_decl(list, n1);
    add_decl(list, n2);  // list: n2, n1
    push_scope(list, nullptr);
    decl_node* n3 = declare_new(x, kind_constant);
    std::vector<decl_node*> order;
    visible_iteration it;
    for (decl_node* d = visible_begin(it, x); d; d = visible_next(it)) order.push_back(d);
    EXPECT_EQ(order, (std::vector<decl_node*>{n3, n1, n2}));
}

TEST_F(ScopesTest, PackageBodyDeclarationsAreFlaggedAndCanBeDropped) {
    open(kind_package);
    decl_list* region = current_decls();
    decl_node* visible = declare(id("a"), kind_constant);
    decl_node* local;
    {
        PackageBodyScope body;
        local = declare(id("b"), kind_constant);
        declare_new(id("f"), kind_subprogram);
    }
    decl_node* after = declare(id("c"), kind_constant);
    EXPECT_TRUE(local->flags & flag_body_local);
    EXPECT_FALSE(after->flags & flag_body_local);
    drop_body_decls(region);
    EXPECT_EQ(count(region), 2);
    EXPECT_EQ(region->first->node, after);
    EXPECT_EQ(region->first->next->node, visible);
}

// What a use clause sees of a package: the region without its body's
// declarations, made again only when the region changed.
TEST_F(ScopesTest, UseVisibleDeclarationsOfAPackageFollowItsRegion) {
    open(kind_package);
    decl_list* region = current_decls();
    declare(id("a"), kind_constant);
    auto body_local = [&](const char* name) {
        PackageBodyScope body;
        return declare(id(name), kind_constant);
    };
    body_local("b");
    auto names = [](const decl_list* list) {
        std::string text;
        for (const decl_cell* c = list->first; c; c = c->next) text += get_name(c->node->name);
        return text;
    };

    // A package of this file: a copy, the region stays whole.
    decl_list* copy = use_visible_decls(region, true);
    EXPECT_NE(copy, region);
    EXPECT_EQ(names(copy), "a");
    EXPECT_EQ(names(region), "ba");
    EXPECT_EQ(use_visible_decls(region, true), copy);
    declare(id("c"), kind_constant);
    decl_list* again = use_visible_decls(region, true);
    EXPECT_NE(again, copy);
    EXPECT_EQ(names(again), "ca");
    EXPECT_EQ(names(copy), "a");

    // A package from a library: its own region loses them, each time.
    EXPECT_EQ(use_visible_decls(region, false), region);
    EXPECT_EQ(names(region), "ca");
    body_local("d");
    EXPECT_EQ(use_visible_decls(region, false), region);
    EXPECT_EQ(names(region), "ca");
}

TEST_F(ScopesTest, OwnersAndRegionsOfNamedEntities) {
    decl_node* entity = open(kind_entity, id("e"));
    decl_node* signal = declare(id("s"), kind_signal);
    EXPECT_EQ(scope_owner_of(signal), entity);
    EXPECT_EQ(ident_scope(entity), current_decls());
    EXPECT_EQ(ident_scope(nullptr), nullptr);
    decl_list* list;
    decl_node* owner;
    top_scope(&list, &owner);
    EXPECT_EQ(owner, entity);
    EXPECT_EQ(list, current_decls());
    EXPECT_EQ(scope_owner_of(error_nodes().error_type), nullptr);
}

TEST_F(ScopesTest, IdentScopeOfAKindWithoutRegionIsFatal) {
    decl_node* constant = new_anon_node(kind_constant);
    EXPECT_EXIT(ident_scope(constant), ::testing::ExitedWithCode(1), "");
}

// Lookups go through one bucket per frame: their cost does not grow with
// the size of the visible regions.
TEST_F(ScopesTest, LookupCostDoesNotGrowWithTheVisibleDeclarations) {
    for (int i = 0; i < 200; ++i) {
        open(kind_block);
        declare(id(("nested" + std::to_string(i)).c_str()), kind_signal);
    }
    auto time_lookups = [&](int declarations) {
        decl_list* list = new_decl_list();
        for (int i = 0; i < declarations; ++i) {
            decl_node* d = new_node();
            d->name = id(("d" + std::to_string(declarations) + "_" + std::to_string(i)).c_str());
            d->kind = kind_constant;
            add_decl(list, d);
        }
        push_use_scope(list, nullptr);
        int wanted = list->first->node->name;
        double took = best_of_three([&] {
            int found = 0;
            for (int i = 0; i < 20000; ++i) found += lookup_ident(wanted) != nullptr;
            EXPECT_EQ(found, 20000);
        });
        pop_use_scope();
        return took;
    };
    double small = time_lookups(10);
    double large = time_lookups(20000);
    EXPECT_LT(large, small * 5 + 0.05);
}

// find_decl answers from the frames' or its own indexes exactly as a walk of
// the list would, however the list changed since an index was made.
TEST_F(ScopesTest, FindDeclAgreesWithAWalkOfTheListAfterEveryKindOfChange) {
    auto walk = [](const decl_list* list, int name) {
        decl_node* first = nullptr;
        for (const decl_cell* c = list->first; c; c = c->next) {
            if (!c->node || c->node->name != name) continue;
            if (expected_kind() == no_expected_kind || c->node->kind == expected_kind())
                return c->node;
            if (!first) first = c->node;
        }
        return first;
    };
    std::vector<int> names;
    for (int i = 0; i < 8; ++i) names.push_back(id(("n" + std::to_string(i)).c_str()));
    names.push_back(id("absent"));
    const int kinds[] = {kind_constant, kind_entity, kind_package};
    int made = 0;
    auto node = [&](decl_list* list) {
        decl_node* d = new_node();
        d->name = names[made % 8];
        d->kind = kinds[made / 8 % 3];
        ++made;
        return d;
    };
    auto agree = [&](const decl_list* list, const char* step) {
        for (int kind : {no_expected_kind, int(kind_entity), int(kind_package), int(kind_signal)}) {
            ExpectedKind wanted(kind);
            for (int name : names)
                EXPECT_EQ(find_decl(list, name), walk(list, name))
                    << step << ", name " << get_name(name) << ", kind " << kind;
        }
    };

    decl_list* region = new_decl_list();
    for (int i = 0; i < 60; ++i) add_decl(region, node(region));
    agree(region, "a long list in no frame");
    for (int i = 0; i < 5; ++i) add_decl(region, node(region));
    agree(region, "cells put in front of an indexed list");

    decl_node* package = open(kind_package, id("pkg"));
    decl_list* own = current_decls();
    for (int i = 0; i < 60; ++i) declare_new(names[i % 8], kinds[i % 3]);
    agree(own, "the current region");
    push_use_scope(own, package);
    push_use_scope(region, nullptr);
    agree(region, "a use-visible list");

    // Through the innermost open frame only: the use frame no longer covers it.
    push_scope(region, nullptr);
    for (int i = 0; i < 3; ++i) add_decl(region, node(region));
    pop_scope();
    agree(region, "cells added through a frame since popped");

    decl_list* tail = new_decl_list();
    for (int i = 0; i < 40; ++i) add_decl(tail, node(tail));
    append_decls(region, tail);
    agree(region, "a list appended behind");

    {
        PackageBodyScope body;
        for (int i = 0; i < 10; ++i) declare_new(names[i % 8], kind_entity);
    }
    drop_body_decls(own);
    agree(own, "package-body declarations dropped");

    decl_cell* raw = alloc_record<decl_cell>();
    raw->node = node(own);
    raw->next = own->first;
    own->first = raw;
    declare_new(names[0], kind_package);
    agree(own, "a cell put in front behind the frame's back");
}

// A long list made use-visible again and again shares one index while it
// is unchanged; after each kind of change a new push sees the list as it is:
// in a use frame a name's nodes come from the list's back to its front.
TEST_F(ScopesTest, UseFramesOfALongListSeeItAsItIsAtEachPush) {
    int shared = id("shared");
    int other = id("other");
    decl_list* region = new_decl_list();
    auto node = [&](int name) {
        decl_node* d = new_node();
        d->name = name;
        d->kind = kind_constant;
        return d;
    };
    for (int i = 0; i < 50; ++i) add_decl(region, node(i % 5 ? other : shared));
    auto back_to_front = [&](int name) {
        std::vector<decl_node*> found;
        for (const decl_cell* c = region->first; c; c = c->next)
            if (c->node && c->node->name == name) found.insert(found.begin(), c->node);
        return found;
    };
    auto pushed_twice = [&](int name) {
        std::vector<decl_node*> found;
        push_use_scope(region, nullptr);
        push_use_scope(region, nullptr);
        visible_iteration it;
        for (decl_node* d = visible_begin(it, name); d; d = visible_next(it)) found.push_back(d);
        pop_use_scope();
        pop_use_scope();
        return found;
    };
    auto agree = [&](const char* step) {
        for (int name : {shared, other}) {
            std::vector<decl_node*> once = back_to_front(name);
            std::vector<decl_node*> twice = once;
            twice.insert(twice.end(), once.begin(), once.end());
            EXPECT_EQ(pushed_twice(name), twice) << step << ", name " << get_name(name);
        }
    };
    agree("first pushes");
    agree("pushed again");

    add_decl(region, node(shared));  // in no frame: at the front only
    agree("a cell put in front");

    decl_list* tail = new_decl_list();
    for (int i = 0; i < 3; ++i) add_decl(tail, node(shared));
    append_decls(region, tail);
    agree("a list appended behind");

    region->first->next->node->flags |= flag_body_local;
    drop_body_decls(region);
    agree("a package-body declaration dropped");
}

// A region's lookups cost the same whether it holds 2,000 or 20,000
// declarations, pushed as the current region or reached through a name.
TEST_F(ScopesTest, FindDeclCostDoesNotGrowWithTheRegion) {
    auto time_lookups = [&](int declarations, bool pushed) {
        decl_list* list = new_decl_list();
        if (pushed) push_scope(list, nullptr);
        std::string prefix = "f" + std::to_string(declarations) + (pushed ? "p" : "u") + "_";
        int oldest = 0;
        for (int i = 0; i < declarations; ++i) {
            decl_node* d = new_node();
            d->name = id((prefix + std::to_string(i)).c_str());
            d->kind = kind_constant;
            add_decl(list, d);  // through the frame when pushed
            if (i == 0) oldest = d->name;
        }
        return best_of_three([&] {
            int found = 0;
            for (int i = 0; i < 20000; ++i) found += find_decl(list, oldest) != nullptr;
            EXPECT_EQ(found, 20000);
        });
    };
    for (bool pushed : {true, false}) {
        double small = time_lookups(2000, pushed);
        double large = time_lookups(20000, pushed);
        EXPECT_LT(large, small * 4 + 0.02) << (pushed ? "current region" : "unpushed list");
    }
}

}  // namespace
}  // namespace tarn::testing
