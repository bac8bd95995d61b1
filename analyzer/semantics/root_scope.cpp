#include "analyzer/semantics/root_scope.h"

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/semantics/scopes.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

ErrorNodes& error_nodes() { return analyzer().error_nodes; }

// The bottom frame of the open-region stack, and the placeholders: all but
// error_type are declared in the root region under the anonymous name. The
// use-visibility stack, the expected-type list and the expected kind start
// out empty (kind 126) in their own state.
void init_root_scope() {
    ErrorNodes& e = error_nodes();
    e.root_region = new_decl_list();
    push_scope(e.root_region, nullptr);
    e.empty_region = new_decl_list();

    e.error_type = new_node();
    e.error_type->name = id_universal_integer;
    e.error_type->kind = kind_universal_type;

    e.error_subprogram = declare(id_anonymous, kind_subprogram);
    e.error_subprogram->as<subprogram_payload>()->region = e.empty_region;

    e.error_component = declare(id_anonymous, kind_component);
    e.error_component->as<component_payload>()->component_scope = e.empty_region;

    e.error_signal = declare(id_anonymous, kind_signal);
    e.error_signal->as<signal_payload>()->signal_type = e.error_type;

    e.error_interface = declare(id_anonymous, kind_variable);
    e.error_interface->as<object_payload>()->object_type = e.error_type;

    e.error_constant = declare(id_anonymous, kind_constant);
    value_record* value = e.error_constant->as<value_record>();
    value->kind = value_string;
    value->text = new_text("unknown");
    value->type = e.error_type;

    e.error_entity = declare(id_anonymous, kind_entity);
    e.error_entity->as<entity_payload>()->region = e.empty_region;
    e.error_entity->as<entity_payload>()->name_constant = e.error_constant;

    e.error_package = declare(id_anonymous, kind_package);
    e.error_package->as<package_payload>()->region = e.empty_region;

    e.error_unit = declare(id_anonymous, kind_secondary_unit);

    e.error_attribute = declare(id_anonymous, kind_attribute);
    e.error_attribute->as<attribute_payload>()->attribute_type = e.error_type;
}

}  // namespace tarn
