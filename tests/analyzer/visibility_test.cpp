// Visibility and overload resolution: which declaration a name denotes, by
// kind, by the context type stack and, for subprograms, by their actuals.
#include <initializer_list>
#include <vector>

#include "analyzer/semantics/root_scope.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/visibility.h"
#include "analyzer_fixture.h"
#include "core/standard.h"
#include "analyzer/semantics/type_relations.h"

namespace tarn::testing {
namespace {

// mode_in is or-ed with 0x100 into the flags of a formal made by subprogram(), and stored alone as
// the flags of a file object.
constexpr int mode_in = 1, mode_out = 2;

// Tests build their own declarations in whichever region is current, so the order of open(),
// declare() and subprogram() calls fixes what each lookup meets first.
class VisibilityTest : public AnalyzerTest {
protected:
    // The use scope can be pushed only after init_standard(), since it needs the region of the
    // package held in standard(). The local s hides the member of the same name.
    VisibilityTest() {
        init_root_scope();
        init_standard();
        const StandardCells& s = standard();
        push_use_scope(s.standard_package->as<package_payload>()->region, s.standard_package);
    }

    // Several tests end with context types still pushed, and a failed ASSERT leaves a test early.
    // Popping until the stack is empty keeps those types from steering lookups in the next test.
    ~VisibilityTest() override {
        while (context_types()) pop_context_type();
    }

    int id(const char* text) { return get_name_id(text); }

    // Makes an anonymous owner with an empty region and enters that region. The region is stored
    // in the payload only for architectures and subprograms; a process or block owner is linked to
    // it through push_scope alone. Nothing here leaves the scope, so successive calls nest.
    decl_node* open(int kind) {
        decl_node* owner = new_anon_node(kind);
        decl_list* region = new_decl_list();
        if (kind == kind_architecture) owner->as<architecture_payload>()->region = region;
        if (kind == kind_subprogram) owner->as<subprogram_payload>()->region = region;
        push_scope(region, owner);
        return owner;
    }

    // Appends through a pointer to the last link, so cells keep the order of the arguments; an
    // empty list gives null. The last cell's next is not written here, so the end of the list
    // depends on alloc_record returning it null.
    static item_cell* items(std::initializer_list<decl_node*> nodes) {
        item_cell* first = nullptr;
        item_cell** tail = &first;
        for (decl_node* n : nodes) {
            item_cell* c = alloc_record<item_cell>();
            c->node = n;
            *tail = c;
            tail = &c->next;
        }
        return first;
    }

    // One formal of subprogram(): a name id and a type, with an optional default value. Short
    // forms such as {id("x"), integer} leave the formal without a default and with mode_in.
    struct param {
        int name;
        decl_node* type;
        bool with_default = false;
        int mode = mode_in;
    };

    // A subprogram declared in the current region; no result: a procedure.
    decl_node* subprogram(int name, decl_node* result, std::initializer_list<param> params) {
        // Overloads share one name within a region and each needs a node of its own, hence
        // declare_new.
        decl_node* s = declare_new(name, kind_subprogram);
        subprogram_payload* p = s->as<subprogram_payload>();
        // The region stays empty and is not entered: formals are linked through the parameter list
        // only, so their names do not become visible to lookups in the test.
        p->region = new_decl_list();
        p->result_type = result;
        item_cell** tail = &p->parameters;
        for (const param& f : params) {
            decl_node* formal = new_node();
            formal->name = f.name;
            formal->kind = kind_variable;
            formal->flags = 0x100 | f.mode;
            // The kind is set before this call because alloc_payload receives nothing but the node
            // to tell which payload it needs.
            alloc_payload(formal);
            formal->as<object_payload>()->object_type = f.type;
            // zero_expr serves only to make the initial value non-null; the tests care that a
            // default exists, not what it is.
            if (f.with_default) formal->as<object_payload>()->initial = standard().zero_expr;
            *tail = items({formal});
            // items() returned a list of one cell, so its next is where the following formal goes.
            tail = &(*tail)->next;
        }
        return s;
    }

    // A positional association of an expression of `type`, or one naming
    // `object` when given.
    static decl_node* actual(decl_node* type, decl_node* object = nullptr, int formal = 0) {
        decl_node* a = new_anon_node(kind_association);
        association_payload* p = a->as<association_payload>();
        // Kind 0 is an actual given as a name, kind 2 one given as an expression. The expression
        // itself stays unset, as matching in these tests works from actual_type.
        p->actual_kind = object ? 0 : 2;
        p->actual_type = type;
        p->actual_name = object;
        // A null formal record is what makes the association positional, so the record is
        // allocated only when a formal's name id was passed.
        if (formal) {
            p->formal = alloc_record<formal_record>();
            p->formal->name = formal;
        }
        return a;
    }

    // Declares the type and its literals side by side in the current region. Literals are numbered
    // from 0 in list order, so {'0', '1'} gets positions 0 and 1, and each points back to its
    // type, which is what a context type is compared with.
    decl_node* enumeration(int name, std::initializer_list<int> literals) {
        decl_node* type = declare(name, kind_enum_type);
        int position = 0;
        for (int l : literals) {
            decl_node* literal = declare_new(l, kind_enum_literal);
            literal->as<value_record>()->integer = position++;
            literal->as<value_record>()->type = type;
        }
        return type;
    }

    // Bound before the constructor body runs, so before init_standard(). Being a reference, it
    // still shows the cells as they stand after that call.
    const StandardCells& s = standard();
};

TEST_F(VisibilityTest, ExpectedKindPicksTheEntityOverAPackage) {
    int x = id("x");
    decl_node* entity = declare(x, kind_entity);
    open(kind_architecture);
    decl_node* package = declare(x, kind_package);
    EXPECT_EQ(lookup_ident(x), package);
    // The guard acts for the rest of its scope. With it the lookup passes over the nearer package
    // and goes on to the entity in the enclosing region; the assertion before it shows the plain
    // rule, where the innermost declaration wins.
    ExpectedKind wanted(kind_entity);
    EXPECT_EQ(lookup_ident(x), entity);
}

TEST_F(VisibilityTest, AttributesComeLastAndTheOutermostWins) {
    int x = id("x");
    decl_node* outer_attribute = declare(x, kind_attribute);
    open(kind_architecture);
    decl_node* inner_attribute = declare(x, kind_attribute);
    // Both declarations are attributes, so nothing better turns up on the way out and the
    // outermost one is the result. Asking for the kind explicitly, as in the next check, restores
    // the usual innermost-first order.
    EXPECT_EQ(lookup_ident(x), outer_attribute);
    EXPECT_EQ(lookup_ident_kind(x, kind_attribute), inner_attribute);
    open(kind_process);
    decl_node* signal = declare(id("y"), kind_signal);
    open(kind_block);
    decl_node* attribute_y = declare(id("y"), kind_attribute);
    // The attribute y is in the block, nearer than the signal in the process, yet the signal is
    // found: an attribute does not hide another kind of declaration further out.
    EXPECT_EQ(lookup_ident(id("y")), signal);
    // Confirms that the inner attribute was really declared, so the lookup above had something to
    // pass over.
    EXPECT_NE(attribute_y, nullptr);
}

TEST_F(VisibilityTest, CharacterLiteralFollowsTheContextType) {
    open(kind_architecture);
    int one = char_literal_id('1', true);
    decl_node* logic = enumeration(id("std_ulogic"), {char_literal_id('0', true), one});
    decl_node* logic_one = nullptr;
    // enumeration() returns only the type, so the literal is picked out of the region by hand.
    // Using lookup_ident here would rest the expected value on the function under test.
    for (decl_cell* c = current_decls()->first; c; c = c->next)
        if (c->node->name == one) logic_one = c->node;

    EXPECT_EQ(lookup_ident(one), logic_one);  // empty context: the first met
    push_context_type(s.bit_type);
    // The '1' of std_ulogic is in the nearer region, but its type is not the expected one, so the
    // search continues to the '1' of the standard bit type.
    decl_node* bit_one = lookup_ident(one);
    EXPECT_EQ(bit_one->as<value_record>()->type, s.bit_type);
    pop_context_type();
    // Both types on the stack have a literal '1'. If the stack were read from the bottom, logic
    // would come first and the result would be logic_one.
    push_context_type(logic);
    push_context_type(s.bit_type);  // innermost first
    EXPECT_EQ(lookup_ident(one), bit_one);
}

TEST_F(VisibilityTest, FunctionsAreChosenByTheResultTheContextExpects) {
    open(kind_architecture);
    int f = id("f");
    decl_node* integer = s.integer_subtype;
    // The two overloads differ in nothing but the result type, so the actual cannot separate them
    // and the choice falls to the context type.
    decl_node* returns_integer = subprogram(f, integer, {{id("x"), integer}});
    decl_node* returns_real = subprogram(f, s.real_subtype, {{id("x"), integer}});
    item_cell* args = items({actual(integer)});

    push_context_type(s.real_subtype);
    EXPECT_EQ(resolve_subprogram(nullptr, f, args, true), returns_real);
    pop_context_type();
    push_context_type(integer);
    EXPECT_EQ(resolve_subprogram(nullptr, f, args, true), returns_integer);
    // The last argument selects functions when true and procedures when false. Both declarations
    // named f have a result, so the same actuals find nothing here.
    EXPECT_EQ(resolve_subprogram(nullptr, f, args, false), nullptr);  // no such procedure
    // The integer context still suits one overload, but a boolean actual fits neither formal x; a
    // matching result does not make up for a wrong parameter.
    EXPECT_EQ(resolve_subprogram(nullptr, f, items({actual(s.boolean_type)}), true), nullptr);
}

TEST_F(VisibilityTest, ExactParameterCountIsPreferredUnlessTheContextDecides) {
    open(kind_architecture);
    int f = id("f");
    decl_node* integer = s.integer_subtype;
    // Met in the order two, three (the newest declaration first).
    decl_node* three = subprogram(
        f, s.real_subtype, {{id("a"), integer}, {id("b"), integer}, {id("c"), integer, true}});
    decl_node* two = subprogram(f, integer, {{id("a"), integer}, {id("b"), integer}});
    item_cell* args = items({actual(integer), actual(integer)});
    // Both overloads accept two actuals, three by using the default of c. With no context type,
    // the one with exactly two formals is taken.
    EXPECT_EQ(resolve_subprogram(nullptr, f, args, true), two);
    // Now the result type outranks the parameter count: two returns integer, so only three fits a
    // real context.
    push_context_type(s.real_subtype);
    EXPECT_EQ(resolve_subprogram(nullptr, f, args, true), three);
    pop_context_type();

    // Named associations must name formals; a missing formal needs a default.
    int c = id("c");
    // The positional actual fills a and the named one fills c, which leaves b of three without a
    // value or a default. The other overload has no formal c at all.
    EXPECT_EQ(
        resolve_subprogram(nullptr, f, items({actual(integer), actual(integer, nullptr, c)}), true),
        nullptr);
    // A single actual fills a; b has no default in either overload.
    EXPECT_EQ(resolve_subprogram(nullptr, f, items({actual(integer)}), true), nullptr);
    // Neither overload has a formal z, so the second association cannot be placed.
    EXPECT_EQ(resolve_subprogram(nullptr, f,
                                 items({actual(integer), actual(integer, nullptr, id("z"))}), true),
              nullptr);
}

TEST_F(VisibilityTest, FileOperationsCheckTheirFiles) {
    const StandardCells& cells = s;
    // The type and the operations on text files are declared in TEXTIO, which the fixture does not
    // make visible.
    push_use_scope(cells.textio_package->as<package_payload>()->region, cells.textio_package);
    open(kind_architecture);
    decl_node* text = lookup_ident(id_text);
    ASSERT_EQ(text->kind, kind_file_type);
    decl_node* text_file = declare(id("tf"), kind_file_object);
    text_file->flags = mode_in;
    // The call is still resolved, to the read with profile -30, so the complaint about the text
    // file is reported without withdrawing the result.
    decl_node* read = resolve_subprogram(
        nullptr, id_read, items({actual(text, text_file), actual(cells.integer_subtype)}), false);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->as<subprogram_payload>()->profile, -30);
    EXPECT_EQ(output(), "Error C0046 : Can not use read/write with a text file\n");

    decl_node* integers = declare(id("ft"), kind_file_type);
    // The element type is what the other argument is checked against: reading a real from a file
    // of integer gives the second error, while writing an integer to it further down leaves the
    // count at 2.
    integers->as<file_type_payload>()->file_of = cells.integer_subtype;
    decl_node* file = declare(id("f1"), kind_file_object);
    resolve_subprogram(nullptr, id_read,
                       items({actual(integers, file), actual(cells.real_subtype)}), false);
    EXPECT_EQ(errors(), 2);
    EXPECT_NE(output().find("Error C0047 : File type mismatch\n"), std::string::npos);
    resolve_subprogram(nullptr, id_write,
                       items({actual(integers, file), actual(cells.integer_subtype)}), false);
    EXPECT_EQ(errors(), 2);

    // The file parameters take only files.
    EXPECT_EQ(resolve_subprogram(
                  nullptr, id_read,
                  items({actual(cells.integer_subtype), actual(cells.integer_subtype)}), false),
              nullptr);
}

TEST_F(VisibilityTest, UserEqualityReturningBitIsNotChosenWhereBooleanIsExpected) {
    open(kind_architecture);
    decl_node* integer = s.integer_subtype;
    decl_node* equal = subprogram(tok_eq, s.bit_type, {{id("a"), integer}, {id("b"), integer}});
    item_cell* args = items({actual(integer), actual(integer)});
    push_context_type(s.boolean_type);
    // The operands fit in both calls, so the expected type alone separates null from the user's
    // function.
    EXPECT_EQ(resolve_subprogram(nullptr, tok_eq, args, true), nullptr);
    pop_context_type();
    push_context_type(s.bit_type);
    EXPECT_EQ(resolve_subprogram(nullptr, tok_eq, args, true), equal);
}

TEST_F(VisibilityTest, SignaturesSelectAProfile) {
    open(kind_architecture);
    int p = id("p");
    decl_node* on_integer = subprogram(p, nullptr, {{id("x"), s.integer_subtype}});
    decl_node* on_boolean = subprogram(p, nullptr, {{id("x"), s.boolean_type}});
    // A signature lists parameter types and then a result type; the null result fits procedures,
    // such as both declarations of p.
    signature_record by_boolean{items({s.boolean_type}), nullptr};
    // The search starts from on_integer but covers the other overloads of its name, so a different
    // node may come back.
    EXPECT_EQ(resolve_signature(on_integer, by_boolean), on_boolean);
    EXPECT_EQ(errors(), 0);
    signature_record by_time{items({s.time_type}), nullptr};
    // With no matching profile the error is reported and the node passed in is returned, so a
    // caller goes on with a non-null declaration.
    EXPECT_EQ(resolve_signature(on_integer, by_time), on_integer);
    EXPECT_EQ(output(),
              "Error C0163 : Signature does not match any VISIBLE subprogram or enumeration "
              "literal profile\n");
}

TEST_F(VisibilityTest, PureFunctionsMayReadOnlyTheirOwnObjects) {
    open(kind_architecture);
    decl_node* signal = declare(id("s"), kind_signal);
    // The parameter is declared after this scope is opened and so belongs to the subprogram; the
    // signal lies in the architecture around it. That difference decides whether check_pure_access
    // reports.
    open(kind_subprogram);
    decl_node* parameter = declare(id("x"), kind_variable);
    check_pure_access(parameter);
    EXPECT_EQ(errors(), 0);
    check_pure_access(signal);
    EXPECT_EQ(output(), "Error C0157 : Illegal variable or signal access in PURE function\n");
}

TEST_F(VisibilityTest, UndefinedNamesGetOnePlaceholder) {
    open(kind_architecture);
    int nothing = id("nothing");
    decl_node* placeholder = lookup_defined(nothing);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->kind, kind_unresolved);
    // The first lookup reports the name and leaves a placeholder behind; the second finds that
    // node again. The output check below holds exactly one message, so a repeated use is not
    // reported twice.
    EXPECT_EQ(lookup_defined(nothing), placeholder);
    EXPECT_EQ(output(), "Error C0044 : nothing is an undefined identifier\n");
    // When a kind is asked for, the placeholder has that kind, so its user can treat it as a
    // component. This is a new name, hence the second error.
    decl_node* component = lookup_kind_defined(id("comp"), kind_component);
    EXPECT_EQ(component->kind, kind_component);
    EXPECT_EQ(errors(), 2);
}

TEST_F(VisibilityTest, PredefinedSubprogramsByProfile) {
    decl_node* now = lookup_subprogram(id_now, -1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->as<subprogram_payload>()->result_type->name, id_delay_length);
    // This profile is found although TEXTIO is not in use here, unlike the one in the next check.
    EXPECT_EQ(lookup_subprogram(id_read, -31)->as<subprogram_payload>()->profile, -31);
    EXPECT_EQ(lookup_subprogram(id_read, -3), nullptr);  // TEXTIO is not visible
    EXPECT_EQ(lookup_outermost(id_integer), s.integer_subtype);
}

TEST_F(VisibilityTest, ConfigurationSpecificationsOfAComponent) {
    open(kind_architecture);
    decl_node* component = declare(id("comp"), kind_component);
    decl_node* entity = new_anon_node(kind_entity);
    // Declares a specification for the component in the current region. Form 0 goes with a list of
    // instance labels and form 1 is an others specification, whose list stays empty. Labels are
    // appended in the order given.
    auto spec = [&](std::uint32_t form, std::initializer_list<int> labels) {
        decl_node* node = declare(id_anonymous, kind_config_spec);
        node->flags = form;
        config_spec_payload* p = node->as<config_spec_payload>();
        p->component = component;
        p->binding = alloc_record<binding_record>();
        p->binding->entity = entity;
        label_cell** tail = &p->instances;
        for (int l : labels) {
            *tail = alloc_record<label_cell>();
            (*tail)->name = l;
            tail = &(*tail)->next;
        }
        return node;
    };
    int u1 = id("u1"), u2 = id("u2");
    decl_node* named = spec(0, {u1});
    decl_node* others = spec(1, {});
    // find_config_spec answers from this table, so it has to be built after the specifications are
    // declared, and again when one is added.
    build_spec_table();
    // u1 is listed by name and gets its own specification even though an others specification
    // exists; u2 is listed nowhere and falls to others.
    EXPECT_EQ(find_config_spec(u1, component->name), named);
    EXPECT_EQ(find_config_spec(u2, component->name), others);
    EXPECT_EQ(find_spec_in_regions(u2, component->name), others);
    // With -1 in place of a label, the result is the named specification rather than the others
    // one.
    EXPECT_EQ(find_spec_in_regions(-1, component->name), named);
    EXPECT_EQ(errors(), 0);

    // A second others specification for the same component makes the choice for u2 ambiguous;
    // rebuilding and looking up report that once.
    spec(1, {});
    build_spec_table();
    find_config_spec(u2, component->name);
    EXPECT_EQ(output(), "Error C0040 : Multiple occurrences of an others specification\n");
    free_spec_table();
    // The declarations are still in the region, so the null result shows that the lookup depends
    // on the table.
    EXPECT_EQ(find_config_spec(u1, component->name), nullptr);
}

TEST_F(VisibilityTest, ArchitecturesOfAnEntity) {
    int e = id("e"), rtl = id("rtl");
    decl_node* entity = declare(e, kind_entity);
    decl_node* other = declare(id("other"), kind_entity);
    decl_node* arch = declare_new(rtl, kind_architecture);
    // Both links are set by hand: the architecture names its entity, and the entity keeps its last
    // architecture.
    arch->as<architecture_payload>()->entity = entity;
    entity->as<entity_payload>()->last_architecture = arch;
    EXPECT_EQ(find_architecture(entity, rtl), arch);
    // With -1 instead of a name, the entity's last architecture is returned. The other entity has
    // none recorded, so even a name that exists elsewhere finds nothing for it.
    EXPECT_EQ(find_architecture(entity, -1), arch);
    EXPECT_EQ(find_architecture(other, rtl), nullptr);
}

}  // namespace
}  // namespace tarn::testing
