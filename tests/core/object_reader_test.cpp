/*
 * Checks load_object on two kinds of input: files the writer has just made from a graph built by
 * hand, and streams put together number by number with Bytes. Such a stream holds the name count
 * and the names, the unit count and the units, then records that start with a tag and the id they
 * define, and 60 as end tag. Records refer to each other by that id, with 0 for none. What has
 * been read stays in context_.reader, so a test that loads repeatedly has to call free_maps in
 * between.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "core/object_file.h"
#include "core/object_writer.h"
#include "graph_text.h"
#include "reader_test_support.h"

namespace tarn {
namespace {

using testing::Bytes;
using testing::GraphText;
using testing::ReaderTest;

class ObjectReaderTest : public ReaderTest {
protected:
    ObjectReaderTest() {
        predefine_standard();
        // These are the declarations a file may name by a mark, the tag 51 records, without
        // storing them; a mark for id_integer therefore reads as integer_ itself.
        read_host_.visible = {integer_, now_};
    }

    // Enters the text if it is new and ignores case, so new ids follow the order of the calls.
    int id(const char* text) { return lookup_name(text); }

    decl_node* named(const char* text, int kind) { return node(id(text), kind); }

    // Writes the name table and the units of `root`, then reads them back.
    decl_list* round_trip(decl_list* root) {
        // Names go first: the units refer to names by id, and the reader needs the table to
        // translate those ids into its own. Names therefore have to be entered before this call.
        write_names();
        write_units(root, true);
        reread_written();
        return load_object();
    }

    // The units of a root region in the order the reader returns them.
    static std::vector<decl_node*> units_reversed(decl_list* root) {
        // Inserting at the front reverses the list, as the reader does. A root of cfg, rtl, e, pk
        // and standard gives pk, e, rtl, cfg; standard is skipped since it does not come back from
        // the file.
        std::vector<decl_node*> units;
        for (decl_cell* c = root->first; c; c = c->next) {
            int k = c->node->kind;
            if ((k == kind_entity || k == kind_architecture || k == kind_configuration ||
                 k == kind_package) &&
                c->node->name != id_standard)
                units.insert(units.begin(), c->node);
        }
        return units;
    }

    static std::string text_of(const std::vector<decl_node*>& nodes) {
        GraphText text;
        std::string all;
        for (decl_node* n : nodes) all = text.of(n);
        return all;
    }
};

// One design unit reaches a record of every kind the writer stores; what is
// read back prints exactly like what was written.
TEST_F(ObjectReaderTest, EveryRecordKindSurvivesAWriteAndARead) {
    decl_node* one = int_constant(1, integer_);
    auto to_range = [&](int left, int right) {
        auto* r = alloc_record<range_record>();
        r->kind = range_integer;
        r->left_int = left;
        r->right_int = right;
        r->range_type = integer_;
        r->direction_expr = leaf(one);
        return r;
    };

    // The payload is filled further down, once its declarations exist. Records made before that
    // may already point at the entity node.
    decl_node* entity = named("e", kind_entity);
    auto* ent = entity->as<entity_payload>();

    decl_node* generic = named("g", kind_generic_constant);
    generic->as<value_record>()->kind = value_integer;
    generic->as<value_record>()->integer = 5;
    generic->as<value_record>()->type = integer_;
    generic->as<value_record>()->expr = leaf(int_constant(5, integer_));
    decl_node* port = named("p", kind_signal);
    port->flags = object_flag::interface_object | 1;
    port->as<signal_payload>()->signal_type = integer_;

    // This constant is put in no region; the port's default value alone leads to it. Its origin
    // and unit name another file, so it must not be stored here as a declaration.
    decl_node* outside = named("far", kind_constant);
    outside->origin = id("otherfile");
    outside->unit = id("otherpkg");
    // Operator 14 prints as +. One operand belongs to this file and the other does not, so a
    // single expression holds both kinds of reference.
    port->as<signal_payload>()->default_value = op(14, leaf(generic, 1), leaf(outside));

    decl_node* sub = named("small", kind_subtype);
    sub->as<subtype_payload>()->base = integer_;
    sub->as<subtype_payload>()->constraint = to_range(0, 7);
    // A second range behind the first makes the writer follow next_range too.
    sub->as<subtype_payload>()->constraint->next_range = to_range(7, 0);

    decl_node* state = named("state", kind_enum_type);
    decl_node* idle = named("idle", kind_enum_literal);
    decl_node* busy = named("busy", kind_enum_literal);
    // Literals and type refer to each other: each literal names state, and state lists both, so
    // whichever is read first points at something not yet complete.
    for (auto [lit, pos] : {std::pair{idle, 0}, std::pair{busy, 1}}) {
        lit->as<value_record>()->integer = pos;
        lit->as<value_record>()->type = state;
    }
    state->as<enum_type_payload>()->literals = items_of({idle, busy});

    decl_node* text = named("greeting", kind_constant);
    auto* tv = text->as<value_record>();
    tv->kind = value_string;
    // The cast is needed because text is a plain char pointer; the literal must not be written to
    // or freed.
    tv->text = const_cast<char*>("hi");
    decl_node* reals = named("weights", kind_constant);
    auto* rv = reals->as<value_record>();
    rv->kind = value_real_array;
    // For array kinds integer holds the number of elements and has to match the array: 2 here, 3
    // for codes and 2 for pair.
    rv->integer = 2;
    rv->reals = new double[2]{0.5, -1.25};
    decl_node* ints = named("codes", kind_constant);
    auto* iv = ints->as<value_record>();
    iv->kind = value_integer_array;
    iv->integer = 3;
    iv->integers = new std::int32_t[3]{1, -2, 2147483647};
    decl_node* delay = named("delay", kind_constant);
    delay->as<value_record>()->kind = value_time;
    delay->as<value_record>()->real = 1.5e6;
    decl_node* composite = named("pair", kind_constant);
    auto* cv = composite->as<value_record>();
    cv->kind = value_composite_array;
    cv->integer = 2;
    cv->elements = new value_record*[2];
    for (int i = 0; i < 2; ++i) {
        cv->elements[i] = alloc_record<value_record>();
        cv->elements[i]->kind = value_integer;
        cv->elements[i]->integer = 10 + i;
        cv->elements[i]->type = integer_;
    }

    // The type names um as base unit and both units name the type, which is another loop. One mm
    // counts 1000 um.
    decl_node* dist = named("dist", kind_physical_type);
    decl_node* um = named("um", kind_primary_unit);
    decl_node* mm = named("mm", kind_secondary_unit);
    um->as<unit_payload>()->unit_value = 1;
    um->as<unit_payload>()->unit_type = dist;
    mm->as<unit_payload>()->unit_value = 1000;
    mm->as<unit_payload>()->unit_type = dist;
    auto* pr = alloc_record<range_record>();
    pr->kind = range_physical;
    pr->left_value = 0;
    pr->right_value = 1e9;
    pr->range_type = dist;
    dist->as<physical_type_payload>()->physical_range = pr;
    dist->as<physical_type_payload>()->base_unit = um;

    // A record type with an element that points back at the record.
    decl_node* cell = named("cell", kind_record_type);
    decl_node* link = named("link", kind_access_type);
    link->as<access_type_payload>()->designated = cell;
    decl_node* value_element = named("value", kind_record_element);
    value_element->as<object_payload>()->object_type = integer_;
    decl_node* next_element = named("next", kind_record_element);
    next_element->as<object_payload>()->object_type = link;
    cell->as<record_type_payload>()->elements = items_of({value_element, next_element});

    decl_node* file_type = named("ints", kind_file_type);
    file_type->as<file_type_payload>()->file_of = integer_;
    decl_node* file_object = named("log", kind_file_object);
    file_object->as<file_object_payload>()->file_type = file_type;
    file_object->as<file_object_payload>()->file_name_expr = leaf(text);

    decl_node* vector = named("vec", kind_unconstrained_array);
    vector->as<array_type_payload>()->dimensions = 1;
    vector->as<array_type_payload>()->element_type = integer_;
    vector->as<array_type_payload>()->indexes = items_of({integer_});
    decl_node* word = named("word", kind_constrained_array);
    word->as<array_type_payload>()->dimensions = 1;
    word->as<array_type_payload>()->element_type = integer_;
    word->as<array_type_payload>()->base_array = vector;
    word->as<array_type_payload>()->indexes = items_of({sub});

    decl_node* attribute = named("code", kind_attribute);
    attribute->as<attribute_payload>()->entity_class = 42;
    attribute->as<attribute_payload>()->attribute_type = integer_;
    attribute->as<attribute_payload>()->attribute_value = leaf(one);
    attribute->as<attribute_payload>()->entity_names = items_of({port});

    // This node has no name and is not in the entity's region; the writer gets to it through the
    // alias, just as it gets to assoc through the block's port map.
    decl_node* indexed = node(id_anonymous, kind_indexed_name);
    indexed->as<indexed_name_payload>()->prefix = port;
    auto* index = alloc_record<expr_cell>();
    index->expr = leaf(one);
    indexed->as<indexed_name_payload>()->indexes = index;
    decl_node* alias = named("bit0", kind_alias);
    alias->as<alias_payload>()->alias_subtype = integer_;
    alias->as<alias_payload>()->aliased_name = indexed;

    decl_node* x = named("x", kind_variable);
    x->flags = 1;
    x->as<object_payload>()->object_type = integer_;
    x->as<object_payload>()->initial = leaf(one);
    decl_node* inc = named("inc", kind_subprogram);
    auto* sp = inc->as<subprogram_payload>();
    sp->region = list_of({x});
    sp->parameters = items_of({x});
    sp->result_type = integer_;
    sp->profile = 7;
    sp->level = 1;
    decl_node* foreign = named("ext", kind_subprogram);
    foreign->flags = subprogram_flag::foreign | 1;
    // A foreign subprogram keeps a name id in profile, here that of c_ext, while inc has a plain
    // number, 7.
    foreign->as<subprogram_payload>()->profile = id("c_ext");

    decl_node* comp = named("comp", kind_component);
    decl_node* cport = named("cp", kind_signal);
    cport->as<signal_payload>()->signal_type = integer_;
    comp->as<component_payload>()->component_scope = list_of({cport});
    comp->as<component_payload>()->ports = items_of({cport});

    // The binding leads back to the entity whose region holds spec; following it must not write
    // the entity a second time.
    decl_node* spec = named("spec", kind_config_spec);
    auto* binding = alloc_record<binding_record>();
    binding->entity = entity;
    auto* sp32 = spec->as<config_spec_payload>();
    sp32->binding = binding;
    sp32->component = comp;
    // Built back to front: the list reads u1, u2.
    auto* l2 = alloc_record<label_cell>();
    l2->name = id("u2");
    auto* l1 = alloc_record<label_cell>();
    l1->name = id("u1");
    l1->next = l2;
    sp32->instances = l1;

    decl_node* assoc = node(id_anonymous, kind_association);
    auto* ap = assoc->as<association_payload>();
    ap->actual_kind = 2;
    ap->actual_expr = leaf(one);
    ap->actual_type = integer_;
    ap->formal = alloc_record<formal_record>();
    ap->formal->name = id("cp");
    decl_node* block = named("blk", kind_block);
    block->as<block_payload>()->port_map = items_of({assoc});
    block->as<block_payload>()->region = list_of({named("inner", kind_signal)});
    block->as<block_payload>()->region->first->node->as<signal_payload>()->signal_type = integer_;

    decl_node* instance = named("u1", kind_instance);
    instance->as<instance_payload>()->component = comp;
    instance->as<instance_payload>()->config_spec = spec;
    instance->as<instance_payload>()->source_line = 12;
    decl_node* process = named("proc", kind_process);
    process->as<process_payload>()->region = list_of({named("v", kind_variable)});
    process->as<process_payload>()->region->first->node->as<object_payload>()->object_type =
        integer_;
    decl_node* loop = named("lp", kind_loop);
    decl_node* generate = named("gen", kind_generate);
    decl_node* label = named("chk", kind_assertion_label);

    // Declarations run by and large from the latest to the earliest, as the units in root do,
    // where standard_ comes last. indexed, assoc and outside are not listed and are reached
    // through other records.
    ent->region =
        list_of({label,   generate, loop,  process,   instance, block,     spec,        comp,
                 foreign, inc,      alias, attribute, word,     vector,    file_object, file_type,
                 cell,    link,     dist,  um,        mm,       composite, delay,       ints,
                 reals,   text,     state, idle,      busy,     sub,       port,        generic});
    ent->generics = items_of({generic});
    ent->ports = items_of({port});

    decl_node* pkg = named("pk", kind_package);
    decl_node* k = named("k", kind_constant);
    k->as<value_record>()->type = integer_;
    k->as<value_record>()->integer = 3;
    pkg->as<package_payload>()->region = list_of({k});
    auto* use = alloc_record<use_item>();
    use->package = pkg;
    ent->uses = use;

    decl_node* arch = named("rtl", kind_architecture);
    arch->as<architecture_payload>()->entity = entity;
    arch->as<architecture_payload>()->region = list_of({});
    arch->as<architecture_payload>()->top_flag = 1;
    // Closes a loop between two units: the architecture names its entity and the entity its last
    // architecture.
    ent->last_architecture = arch;

    decl_node* conf = named("cfg", kind_configuration);
    auto* item = alloc_record<config_item>();
    item->node = arch;
    item->index_range = to_range(1, 2);
    conf->as<configuration_payload>()->block_config = item;

    decl_list* root = list_of({conf, arch, entity, pkg, standard_});
    std::vector<decl_node*> written = units_reversed(root);
    // Taken before the write, so that whatever writing does to these nodes, such as setting flags,
    // stays out of the expected text.
    std::string before = text_of(written);

    decl_list* loaded = round_trip(root);
    std::string after = text_of(nodes_of(loaded));
    EXPECT_EQ(after, before);
    // Every scope the reader opened on its host has to be closed again.
    EXPECT_EQ(read_host_.open_scopes, 0);

    // The file's own declarations keep origin 0; the reference to the other
    // file's constant became a placeholder.
    decl_node* loaded_entity = nodes_of(loaded)[1];
    // The units come back as pk, e, rtl, cfg, so index 1 is the entity.
    ASSERT_EQ(loaded_entity->kind, kind_entity);
    EXPECT_EQ(loaded_entity->origin, 0);
    EXPECT_NE(loaded_entity, entity);
    EXPECT_EQ(loaded_entity->flags & flag_written, 0u);
}

// Names are translated into the ids of the reading run; predefined ids stay.
TEST_F(ObjectReaderTest, NameIdsOfTheFileBecomeTheIdsOfThisRun) {
    // Two names, then one unit: #5 is called 613, Counter, and has record #6 as payload. Mark #1
    // stands for integer, value #7 uses it as type, and symbol #8, clk, has #7 as payload.
    use_bytes(Bytes()
                  .ints(2, 612)
                  .s("clk")
                  .i(613)
                  .s("Counter")
                  .ints(1, 5, 613, kind_entity, 0, 6, 0, 613)
                  .ints(27, 6, 0, 0, 0, 0, 0)
                  .ints(51, 1, id_integer, kind_subtype)
                  .ints(16, 7, value_integer, 0, 1, 42)
                  .ints(47, 8, 612, kind_constant, 0, 7, 613, 0)
                  .ints(60)
                  .str());
    // The reading run knows other names first.
    lookup_name("a");
    lookup_name("b");
    // a and b came first, so ids given out in this run do not follow the file's numbering. The
    // file's 612 must map to whatever id CLK has here, since case is ignored.
    int clk = lookup_name("CLK");
    decl_list* units = load_object();
    std::vector<decl_node*> nodes = nodes_of(units);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(std::string(get_name(nodes[0]->name)), "Counter");
    EXPECT_EQ(map_name(612), clk);
    // Ids 289 and 0 are not in the file's table and map to themselves; 700 is absent as well, but
    // asking for it is fatal.
    EXPECT_EQ(map_name(289), 289);
    EXPECT_EQ(map_name(0), 0);
    EXPECT_READER_FATAL(map_name(700), "C0034 : Internal error: map_name");
}

TEST_F(ObjectReaderTest, OriginMappingOffGivesTheFileItsOwnName) {
    Bytes file;
    file.ints(1, 612)
        .s("ent")
        .ints(1, 5, 612, kind_entity, 0, 6, 0, 612)
        .ints(27, 6, 0, 0, 0, 0, 0)
        .ints(51, 1, id_integer, kind_subtype)
        .ints(4, 7, 1, 0, 0)
        .ints(47, 8, 612, kind_subtype, 0, 7, 612, 0)
        .ints(45, 9, 8, 0)
        .ints(60);
    int library = lookup_name("mylib");
    // Without mapping, what the file marks as its own, origin 0, is given current_origin, so that
    // has to be set before loading.
    context_.current_origin = library;
    use_bytes(file.str());
    {
        OriginMappingOff off;
        decl_list* units = load_object();
        decl_node* unit = units->first->node;
        EXPECT_EQ(unit->origin, library);
    }
    EXPECT_TRUE(context_.reader.origin_mapping);
    // The symbol read with origin 0 took the current origin as well.
    bool found = false;
    // No payload field of the unit leads to the subtype, so it has to be looked for among all
    // nodes read.
    for (decl_node* n : context_.reader.loaded_nodes)
        if (n->kind == kind_subtype) {
            EXPECT_EQ(n->origin, library);
            EXPECT_EQ(n->as<subtype_payload>()->base, integer_);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(ObjectReaderTest, IdsInHigherPagesAndTheirNeighboursStayApart) {
    // 70000 and 4464 have the same low 16 bits, as 70000 is 65536 + 4464. If ids were cut to 16
    // bits, the mark would land on the unit's entry.
    use_bytes(Bytes()
                  .ints(1, 612)
                  .s("ent")
                  .ints(1, 70000, 612, kind_entity, 0, 70001, 0, 612)
                  .ints(51, 4464, id_integer, kind_subtype)  // 70000 - 65536
                  .ints(27, 70001, 0, 0, 0, 0, 0)
                  .ints(60)
                  .str());
    decl_list* units = load_object();
    decl_node* unit = units->first->node;
    // The payload #70001 comes after the unit that refers to it and must still be attached.
    ASSERT_NE(unit->payload, nullptr);
    EXPECT_EQ(unit->kind, kind_entity);
}

// A subprogram MARK that matches nothing defines its id as none.
TEST_F(ObjectReaderTest, AnUnmatchedSubprogramMarkReadsAsNone) {
    // For a subprogram the mark carries one more number to match. With -99 nothing visible fits
    // and #3 becomes none; with -1 #5 finds now_. The subtypes #7 and #8 show the two results as
    // their base.
    use_bytes(Bytes()
                  .ints(1, 612)
                  .s("s")
                  .ints(0)
                  .ints(51, 3, id_now, kind_subprogram, -99)
                  .ints(4, 4, 3, 0, 0)
                  .ints(51, 5, id_now, kind_subprogram, -1)
                  .ints(4, 6, 5, 0, 0)
                  .ints(47, 7, 612, kind_subtype, 0, 4, 0, 0)
                  .ints(47, 8, 612, kind_subtype, 0, 6, 0, 0)
                  .ints(60)
                  .str());
    load_object();
    std::vector<decl_node*> nodes = context_.reader.loaded_nodes;
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->as<subtype_payload>()->base, nullptr);
    EXPECT_EQ(nodes[1]->as<subtype_payload>()->base, now_);
}

// A name in an expression may refer to a declaration written later in the
// file (a declaration of a package of the same file that comes after).
TEST_F(ObjectReaderTest, ExpressionsReachDeclarationsWrittenAfterThem) {
    // When leaf #3 is read, #9 is still unknown, so the reference has to be kept open and filled
    // in when the symbol arrives.
    use_bytes(Bytes()
                  .ints(1, 612)
                  .s("k")
                  .ints(0)
                  .ints(55, 3, 0, 0, 0, 9)  // leaf: local #9, not read yet
                  .ints(16, 4, 0, 3, 0, 1)  // a value record using it
                  .ints(16, 5, value_integer, 0, 0, 7)
                  .ints(47, 9, 612, kind_constant, 0, 5, 0, 0)
                  .ints(60)
                  .str());
    load_object();
    std::vector<decl_node*> nodes = context_.reader.loaded_nodes;
    ASSERT_EQ(nodes.size(), 1u);
    // Record 4 is no node's payload; reach its expression through the table.
    auto* value = static_cast<value_record*>(context_.reader.pages[0][4].record);
    ASSERT_NE(value->expr, nullptr);
    EXPECT_EQ(value->expr->operand, nodes[0]);
}

TEST_F(ObjectReaderTest, BrokenFilesAreRejectedWithTheirMessages) {
    struct Broken {
        const char* why;
        std::string bytes;
        const char* message;
    };
    const char* invalid = "C0179 : Invalid object file";
    // The streams are short: a leading 0, 0 stands for no names and no units, and a few numbers
    // follow. Counts beyond the file expect "Invalid object file" and not "Error reading object
    // file", so a count has to be compared with what the file can hold before elements are read.
    std::vector<Broken> cases = {
        {"unit payload missing", Bytes().ints(0, 1, 5, 0, kind_entity, 0, 6, 0, 0, 60).str(),
         invalid},
        {"unit of a kind that is no design unit",
         Bytes().ints(0, 1, 5, 0, kind_signal, 0, 6, 0, 0, 60).str(), invalid},
        {"payload of another kind",
         Bytes().ints(0, 1, 5, 0, kind_entity, 0, 6, 0, 0).ints(31, 6, 0, 0, 0, 60).str(), invalid},
        {"negative name count", Bytes().ints(-1).str(), invalid},
        {"name count beyond the file", Bytes().ints(100000000).str(), invalid},
        {"unit count beyond the file", Bytes().ints(0, 2000000000).str(), invalid},
        {"negative element count",
         Bytes().ints(0, 0, 16, 3, value_integer_array, 0, 0, -5, 60).str(), invalid},
        {"element count beyond the file",
         Bytes().ints(0, 0, 16, 3, value_real_array, 0, 0, 1000, 60).str(), invalid},
        {"negative id", Bytes().ints(0, 0, 50, -4, 1, 60).str(), invalid},
        {"id beyond the table", Bytes().ints(0, 0, 50, 16777216, 1, 60).str(), invalid},
        {"reference beyond the table", Bytes().ints(0, 0, 4, 3, 0, 99999999, 0, 60).str(), invalid},
        {"record where a node belongs", Bytes().ints(0, 0, 50, 3, 1).ints(4, 4, 3, 0, 0, 60).str(),
         invalid},
        {"node where a record belongs", Bytes().ints(0, 0, 12, 3).ints(4, 4, 0, 3, 0, 60).str(),
         invalid},
        {"record referred to before it is read", Bytes().ints(0, 0, 4, 4, 0, 9, 0, 60).str(),
         invalid},
        {"cell that names itself", Bytes().ints(0, 0, 45, 3, 0, 3, 60).str(), invalid},
        {"unknown name tag in an expression", Bytes().ints(0, 0, 55, 3, 0, 0, 77, 60).str(),
         invalid},
        {"unknown operator", Bytes().ints(0, 0, 55, 3, 99, 0, 60).str(), invalid},
        {"symbol kind out of range", Bytes().ints(0, 0, 47, 3, 0, 70, 0, 0, 0, 0, 60).str(),
         invalid},
        {"text longer than its buffer",
         Bytes().ints(1, 600).raw(std::string(2000, 'a')).raw(std::string(1, '\0')).str(), invalid},
        {"file ends in the name table", Bytes().ints(1, 600).raw("x").str(),
         "C0190 : Error reading object file"},
        {"file ends before the end tag", Bytes().ints(0, 0).str(),
         "C0190 : Error reading object file"},
        {"record id 0", Bytes().ints(0, 0, 4, 0).str(), "C0034 : Internal error: read_object"},
        {"tag without a reader", Bytes().ints(0, 0, 22, 3).str(),
         "C0034 : Internal error in read_object"},
        {"id defined twice", Bytes().ints(0, 0, 50, 3, 1, 50, 3, 1).str(),
         "C0034 : Internal error: overwrite"},
        {"name missing from the table", Bytes().ints(0, 0, 50, 3, 700).str(),
         "C0034 : Internal error: map_name"},
        {"mark of nothing visible", Bytes().ints(0, 0, 51, 3, 612, 4).str(),
         "C0034: Internal error: read_obect"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.why);
        // A fatal error leaves the earlier case's ids behind. Without this call a second record #3
        // would end in the overwrite error and not in its own message.
        free_maps();
        use_bytes(c.bytes);
        EXPECT_READER_FATAL(load_object(), c.message);
    }
}

// A subtype whose base leads back to itself would make every walk to the
// base type endless.
TEST_F(ObjectReaderTest, ATypeChainThatLeadsBackToItselfIsInvalid) {
    // Each record is valid by itself: #3 is announced, payload #4 names it as base, and symbol #3
    // takes #4 as payload. The loop shows only when the bases are followed: #3, #4, #3.
    use_bytes(Bytes()
                  .ints(1, 612)
                  .s("t")
                  .ints(0)
                  .ints(12, 3)          // announce #3
                  .ints(4, 4, 3, 0, 0)  // its payload: base #3
                  .ints(47, 3, 612, kind_subtype, 0, 4, 0, 0)
                  .ints(60)
                  .str());
    EXPECT_READER_FATAL(load_object(), "C0179 : Invalid object file");
}

// Expressions nested beyond any real design end as an invalid file, not in
// an exhausted stack.
TEST_F(ObjectReaderTest, DeeplyNestedExpressionsAreBounded) {
    Bytes file;
    file.ints(0, 0, 55, 3);
    // Each pair opens a further expression inside the last one. The stream just stops, without an
    // end tag; reading it to the end would give the read error, so the expected message shows that
    // a depth limit stopped it first.
    for (int i = 0; i < 200000; ++i) file.ints(1, 0);
    use_bytes(file.str());
    EXPECT_READER_FATAL(load_object(), "C0179 : Invalid object file");
}

// link and cell refer to each other, so one of them has to be announced in the file before its
// contents can follow.
TEST_F(ObjectReaderTest, ASymbolAnnouncedByABackReferenceIsCompleted) {
    decl_node* cell = named("cell", kind_record_type);
    decl_node* link = named("link", kind_access_type);
    link->as<access_type_payload>()->designated = cell;
    decl_node* next = named("next", kind_record_element);
    next->as<object_payload>()->object_type = link;
    cell->as<record_type_payload>()->elements = items_of({next});
    decl_node* pkg = named("pk", kind_package);
    pkg->as<package_payload>()->region = list_of({link, cell});

    decl_list* loaded = round_trip(list_of({pkg, standard_}));
    // standard_ is not returned, so pk is the first unit.
    decl_node* lp = loaded->first->node;
    std::vector<decl_node*> region = nodes_of(lp->as<package_payload>()->region);
    ASSERT_EQ(region.size(), 2u);
    decl_node* loaded_link = region[0];
    decl_node* loaded_cell = region[1];
    // The pointers must be the very nodes of the region: a second copy, or an announced node that
    // was never completed, would differ here.
    EXPECT_EQ(loaded_link->as<access_type_payload>()->designated, loaded_cell);
    decl_node* element = loaded_cell->as<record_type_payload>()->elements->node;
    EXPECT_EQ(element->as<object_payload>()->object_type, loaded_link);
}

}  // namespace
}  // namespace tarn
