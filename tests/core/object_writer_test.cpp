/*
 * Builds small graphs of declaration nodes by hand, passes them to write_units or dump_symbol, and
 * checks the integers that land in the object file, or the fatal message when a write must fail.
 * Where ids are predicted, object_counter is read after the graph is complete and just before the
 * write, so each expected id is a fixed offset from it. Ids are handed out on the way into a
 * structure, while records are written on the way out, so offsets and byte order run in opposite
 * directions. The writer also changes the graph as it goes, setting ids, marks and empty regions,
 * and several tests check those changes as well.
 */
#include <cstdio>

#include "core/context.h"
#include "core/object_file.h"
#include "core/object_writer.h"
#include "writer_test_support.h"

namespace tarn {
namespace {

using testing::Bytes;
using testing::WriterTest;

class ObjectWriterTest : public WriterTest {
protected:
    ObjectWriterTest() {
        predefine_standard();
        universal_ = predefined(id_universal_integer, kind_universal_type);
    }
    // Placed in a root list beside standard_, to show that a predefined type goes out as a short
    // 51 record with its id, name and kind, and is not counted as a unit.
    decl_node* universal_;
};

// An entity with one port and an architecture with one signal; the root
// region lists them newest first, as the scopes build it.
TEST_F(ObjectWriterTest, UnitsMarksAndDeclarationsOfASmallDesign) {
    decl_node* entity = node(600, kind_entity);
    decl_node* port = node(601, kind_signal);
    // Bits set before the write must survive it: the port's 47 record below carries both of them
    // together with flag_written.
    port->flags = object_flag::interface_object | 1;
    port->as<signal_payload>()->signal_type = integer_;
    auto* ent = entity->as<entity_payload>();
    ent->region = list_of({port});
    ent->ports = items_of({port});
    decl_node* arch = node(602, kind_architecture);
    decl_node* signal = node(603, kind_signal);
    signal->as<signal_payload>()->signal_type = integer_;
    auto* ar = arch->as<architecture_payload>();
    ar->entity = entity;
    ar->region = list_of({signal});
    // The two units now point at each other. That works because both headers, with their ids, are
    // written before either payload, so each payload can name the other unit by number.
    ent->last_architecture = arch;
    decl_list* root = list_of({arch, entity, standard_, universal_});

    int first = context_.object_counter;
    write_units(root, true);

    // Ids are taken in writing order from the counter.
    int arch_payload = first, entity_payload = first + 1;
    int arch_region = first + 2, arch_cell = first + 3, signal_payload = first + 4;
    int entity_region = first + 5, entity_cell = first + 6, port_payload = first + 7;
    int ports_first = first + 8;
    Bytes want;
    // The root has four entries but the count is 2, because only the architecture and the entity
    // are units. The predefined names follow the headers as 51 records, so the payloads after them
    // can refer to integer_ by id alone.
    want.ints(2)
        .ints(arch->object_id, 602, 26, flag_written, arch_payload, 0, 0)
        .ints(entity->object_id, 600, 27, flag_written, entity_payload, 0, 0)
        .ints(51, integer_->object_id, id_integer, kind_subtype)
        .ints(51, now_->object_id, id_now, kind_subprogram, -1)
        .ints(51, universal_->object_id, id_universal_integer, kind_universal_type)
        // architecture: its region (signal payload, symbol, cell), then the record
        .ints(17, signal_payload, integer_->object_id, 0)
        .ints(47, signal->object_id, 603, kind_signal, flag_written, signal_payload, 0, 0)
        .ints(45, arch_cell, signal->object_id, 0)
        .ints(26, arch_payload, arch_cell, entity->object_id, 0, 0)
        // entity: region, ports (the port is written by then), last architecture
        .ints(17, port_payload, integer_->object_id, 0)
        .ints(47, port->object_id, 601, kind_signal,
              flag_written | object_flag::interface_object | 1, port_payload, 0, 0)
        .ints(45, entity_cell, port->object_id, 0)
        .ints(46, ports_first, 0, port->object_id, 0)
        .ints(27, entity_payload, entity_cell, 0, ports_first, arch->object_id, 0)
        .ints(60);
    EXPECT_EQ(contents(), want.str());
    // Region ids appear nowhere in the bytes, since the 26 and 27 records name the region's first
    // cell instead. They still use up numbers, so they are checked on the objects.
    EXPECT_EQ(arch_region, ar->region->object_id);
    EXPECT_EQ(entity_region, ent->region->object_id);
    // The mark stops a second announcement: both signal payloads name integer_, yet only one 51
    // record is expected for it.
    EXPECT_TRUE(integer_->flags & flag_written);
}

TEST_F(ObjectWriterTest, ARecursiveTypeIsAnnouncedByABackReference) {
    decl_node* record = node(610, kind_record_type);
    decl_node* access = node(611, kind_access_type);
    decl_node* element = node(612, kind_record_element);
    access->as<access_type_payload>()->designated = record;
    element->as<object_payload>()->object_type = access;
    // This closes a cycle: record to element to access type and back to record. Without a check
    // for a node already in progress, the walk would never end.
    record->as<record_type_payload>()->elements = items_of({element});

    int first = context_.object_counter;
    dump_symbol(record);
    // Numbers rise going inward, from the record's payload at first to the access type's at first
    // + 4. The bytes come out the other way round: the access type is complete before the element
    // that uses it, and the record's own symbol is last. The leading 12 record gives the record's
    // id early, so that the access payload can name it.
    int record_payload = first, item = first + 2, element_payload = first + 3,
        access_payload = first + 4;
    item_cell* cell = record->as<record_type_payload>()->elements;
    EXPECT_EQ(cell->object_id, item);
    EXPECT_EQ(
        contents(),
        Bytes()
            .ints(12, record->object_id)
            .ints(9, access_payload, record->object_id)
            .ints(47, access->object_id, 611, kind_access_type, flag_written, access_payload, 0, 0)
            .ints(56, element_payload, access->object_id, 0)
            .ints(47, element->object_id, 612, kind_record_element, flag_written, element_payload,
                  0, 0)
            .ints(49, item, 0, element->object_id, 0)
            .ints(8, record_payload, item)
            .ints(47, record->object_id, 610, kind_record_type, flag_written, record_payload, 0, 0)
            .str());
    // The mark holds only while the record is being written and must be cleared once its symbol is
    // out.
    EXPECT_FALSE(record->flags & flag_being_written);
}

TEST_F(ObjectWriterTest, ListsNameTheCellThatFollowsAndSkipNameNodes) {
    decl_node* a = node(620, kind_signal);
    decl_node* b = node(621, kind_signal);
    decl_node* name = node(id_anonymous, kind_selected_name);
    a->as<signal_payload>()->signal_type = integer_;
    b->as<signal_payload>()->signal_type = integer_;
    decl_node* process = node(622, kind_process);
    // newest first: b, a name node, a
    process->as<process_payload>()->region = list_of({b, name, a});
    decl_node* only_names = node(623, kind_process);
    only_names->as<process_payload>()->region = list_of({name});
    decl_node* empty = node(624, kind_process);

    int first = context_.object_counter;
    dump_symbol(process);
    decl_cell* cb = process->as<process_payload>()->region->first;
    decl_cell* cname = cb->next;
    decl_cell* ca = cname->next;
    // The cells are numbered from the last: a, the name node (skipped), b.
    EXPECT_EQ(ca->object_id, first + 2);
    // Sharing the id of the cell after it is what makes the skip work: b's cell writes the id
    // found on its next cell, and so links straight to a.
    EXPECT_EQ(cname->object_id, ca->object_id);
    // The cell of a takes first + 2 and its payload first + 3. The skipped cell still uses up a
    // number, so b's cell gets first + 5, not first + 4.
    EXPECT_EQ(cb->object_id, first + 5);
    std::string bytes = contents();
    Bytes tail;
    tail.ints(45, cb->object_id, b->object_id, ca->object_id)
        .ints(43, first, cb->object_id)
        .ints(47, process->object_id, 622, kind_process, flag_written, first, 0, 0);
    // Only the end of the output is compared, as the records for a and b come before it. The size
    // check must stop the test first, because a shorter output would make the unsigned subtraction
    // below wrap around.
    ASSERT_GE(bytes.size(), tail.str().size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.str().size()), tail.str());

    // A fresh file leaves only the next two processes in contents(). The context holds its own
    // pointer to the file, so it has to be redirected too.
    std::fclose(file_);
    file_ = std::tmpfile();
    context_.current_object = file_;
    first = context_.object_counter;
    dump_symbol(only_names);
    dump_symbol(empty);  // gets an empty region of its own
    // A region with only name nodes is written like an empty one, with 0 as its first cell. The
    // second payload is first + 3 because the first process used three numbers: payload, region
    // and the name node's cell.
    EXPECT_EQ(contents(),
              Bytes()
                  .ints(43, first, 0)
                  .ints(47, only_names->object_id, 623, kind_process, flag_written, first, 0, 0)
                  .ints(43, first + 3, 0)
                  .ints(47, empty->object_id, 624, kind_process, flag_written, first + 3, 0, 0)
                  .str());
    ASSERT_NE(empty->as<process_payload>()->region, nullptr);
}

TEST_F(ObjectWriterTest, InterfaceListsAreWrittenLastCellFirst) {
    decl_node* sub = node(630, kind_subprogram);
    decl_node* p1 = node(631, kind_variable);
    decl_node* p2 = node(632, kind_variable);
    p1->as<object_payload>()->object_type = integer_;
    p2->as<object_payload>()->object_type = integer_;
    auto* s = sub->as<subprogram_payload>();
    s->parameters = items_of({p1, p2});
    s->result_type = integer_;
    // The profile and level differ from each other, so writing them in the wrong order would show
    // in the 25 record.
    s->profile = 3;
    s->level = 1;

    int first = context_.object_counter;
    dump_symbol(sub);
    // Each cell takes its number before the parameter it holds, giving c1, p1's payload, c2, p2's
    // payload. The cells are written only after the whole list has been walked, last one first, so
    // c1 can name c2 as a cell already in the file.
    int payload = first, region = first + 1, c1 = first + 2, p1_payload = first + 3, c2 = first + 4,
        p2_payload = first + 5;
    // The subprogram was given no region, so the writer made this one and numbered it right after
    // the payload.
    EXPECT_EQ(region, s->region->object_id);
    EXPECT_EQ(contents(),
              Bytes()
                  .ints(51, integer_->object_id, id_integer, kind_subtype)  // on first use
                  .ints(13, p1_payload, integer_->object_id, 0)
                  .ints(47, p1->object_id, 631, kind_variable, flag_written, p1_payload, 0, 0)
                  .ints(13, p2_payload, integer_->object_id, 0)
                  .ints(47, p2->object_id, 632, kind_variable, flag_written, p2_payload, 0, 0)
                  .ints(46, c2, 0, p2->object_id, 0)
                  .ints(46, c1, 0, p1->object_id, c2)
                  .ints(25, payload, 0, c1, integer_->object_id, 3, 1)
                  .ints(47, sub->object_id, 630, kind_subprogram, flag_written, payload, 0, 0)
                  .str());
}

TEST_F(ObjectWriterTest, UseClausesStoreThePackageWithAnEmptyRegion) {
    decl_node* item = node(640, kind_signal);
    item->as<signal_payload>()->signal_type = integer_;
    decl_node* package = node(641, kind_package);
    package->origin = 650;
    // Kept in a local variable so the test can look at this same list after the write.
    decl_list* region = list_of({item});
    package->as<package_payload>()->region = region;
    auto* use = alloc_record<use_item>();
    use->package = package;
    decl_node* entity = node(642, kind_entity);
    entity->as<entity_payload>()->uses = use;
    decl_list* root = list_of({entity});

    int first = context_.object_counter;
    // The root has no standard_, so no 51 records are expected, and with false the bytes end at
    // the entity's record without a closing 60.
    write_units(root, false);
    EXPECT_EQ(region->first->node, item);  // the link is back
    // Using a package must not pull its declarations into the file: the item stays unmarked, and
    // the package's 31 record has zeros after its payload id.
    EXPECT_FALSE(item->flags & flag_written);
    int entity_payload = first, use_id = first + 1, package_payload = first + 2;
    EXPECT_EQ(
        contents(),
        Bytes()
            .ints(1, entity->object_id, 642, 27, flag_written, entity_payload, 0, 0)
            .ints(31, package_payload, 0, 0, 0)
            .ints(47, package->object_id, 641, kind_package, flag_written, package_payload, 0, 650)
            .ints(57, use_id, package->object_id, 0)
            .ints(27, entity_payload, 0, 0, 0, 0, use_id)
            .str());
}

TEST_F(ObjectWriterTest, RenumberingStartsEveryFileAtOne) {
    context_.renumbering = true;
    context_.default_library = 660;
    decl_node* entity = node(661, kind_entity);
    decl_node* constant = int_constant(3, integer_);
    entity->as<entity_payload>()->region = list_of({constant});
    write_units(list_of({entity, standard_}), true);
    // Numbers follow writing order, not the order of creation. The entity and its payload come
    // first, as 1 and 2, then the predefined names, although integer_ existed before the entity
    // did.
    EXPECT_EQ(entity->object_id, 1);
    EXPECT_EQ(entity->payload->object_id, 2);
    EXPECT_EQ(integer_->object_id, 3);
    EXPECT_EQ(now_->object_id, 4);
    EXPECT_EQ(constant->origin, 660);  // the default library is its origin now
}

TEST_F(ObjectWriterTest, ConfigurationSpecificationsEndTheirLabelsWithZero) {
    decl_node* component = node(670, kind_component);
    decl_node* bound = node(671, kind_entity);
    decl_node* bound_port = node(672, kind_signal);
    bound_port->as<signal_payload>()->signal_type = integer_;
    bound->as<entity_payload>()->region = list_of({bound_port});
    auto* binding = alloc_record<binding_record>();
    binding->entity = bound;
    decl_node* spec = node(id_anonymous, kind_config_spec);
    // Built back to front because the first label holds the address of the second. Both live on
    // the stack, so the pointer in spec is good only until the test body ends.
    label_cell second{674, nullptr};
    label_cell first_label{673, &second};
    spec->as<config_spec_payload>()->instances = &first_label;
    spec->as<config_spec_payload>()->component = component;
    spec->as<config_spec_payload>()->binding = binding;

    dump_symbol(spec);
    std::string bytes = contents();
    // The bound entity went out as a header without its region.
    EXPECT_FALSE(bound_port->flags & flag_written);
    // Header-only writing is a setting on the shared context. If it stayed on after the bound
    // entity, later symbols would lose their regions too.
    EXPECT_FALSE(context_.header_only);
    Bytes tail;
    // The number of labels is not stored, so the labels go last in the record and a 0 closes them:
    // 673, 674, 0. Ids are read from the nodes after the write, so no counter is needed here.
    tail.ints(32, spec->payload->object_id, bound->object_id, 0, 0, 0, component->object_id, 673,
              674, 0)
        .ints(47, spec->object_id, id_anonymous, kind_config_spec, flag_written,
              spec->payload->object_id, 0, 0);
    ASSERT_GE(bytes.size(), tail.str().size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.str().size()), tail.str());
}

TEST_F(ObjectWriterTest, BrokenRecordsAreInternalErrors) {
    // The payload is a real one, so the unknown kind 99 alone causes the failure.
    EXPECT_WRITER_FATAL(dump_object(99, integer_->payload),
                        "C0034 : Internal error in dump_object");
    decl_node* reserved = node(680, kind_reserved);
    EXPECT_WRITER_FATAL(dump_symbol(reserved), "C0034 : Internal error in dump_object");

    range_record* range = alloc_record<range_record>();
    // The subtype node itself is well formed; the error comes from the kind of range in its
    // constraint, and the message names write_scope.range to tell it from the others.
    range->kind = range_real_expr;
    decl_node* subtype = node(681, kind_subtype);
    subtype->as<subtype_payload>()->constraint = range;
    EXPECT_WRITER_FATAL(dump_symbol(subtype), "C0034 : Internal error: write_scope.range");

    // Must be turned off before the dump, since this case is about a file object met outside that
    // mode.
    context_.vhdl93_mode = false;
    decl_node* file = node(682, kind_file_object);
    EXPECT_WRITER_FATAL(dump_symbol(file), "C0034 : Internal error: dump_object");
}

TEST_F(ObjectWriterTest, AFullDeviceIsAWriteError) {
    // On Linux this device opens normally, but every write to it fails as if the disk had no space
    // left.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Without buffering, the first write reaches the device and fails at once. With a buffer, so
    // short an output could sit in memory and the error would show only at a flush or close. The
    // call has to come before any other use of the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    context_.current_object = full;
    EXPECT_WRITER_FATAL(write_units(list_of({standard_}), true),
                        "C0144 : Error writing object file");
    std::fclose(full);
}

}  // namespace
}  // namespace tarn
