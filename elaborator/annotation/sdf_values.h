// SDF values onto VITAL generics: the generic of a block or instance is
// found by name, checked to be of a VITAL delay type, given a constant
// actual of its own, and the selected SDF values, scaled to femtoseconds,
// are spread over the transitions and elements of that constant's value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sdf/sdf_records.h"

namespace tarn {
struct decl_node;
struct value_record;
}  // namespace tarn

namespace tarn::elab {

enum class sdf_mode { replace, add };

// The settings of one annotation run.
struct SdfSettings {
    int selection = 1;   // 0 minimum, 1 typical, 2 maximum
    double scale = 1.0;  // femtoseconds per SDF time unit
};

// Selection code 1 -min, 2 -avg, 3 -max; the header's TIMESCALE or none.
SdfSettings sdf_setup(int selection_code, const sdf_timescale* timescale);

// The number as a decimal numeral read as far as it forms one, negated when
// written with '-'.
double sdf_number_value(const sdf_number& number);

// What a VITAL delay type holds.
struct vital_type_info {
    bool scalar;
    int transitions;  // 0, 2, 6 or 12
    int per_element;  // values per element
};
// The VITAL type a generic's type is, judged by its name; none for others.
std::optional<vital_type_info> vital_type_of(decl_node* type);

// The value slots of one SDF value list in the order of the 01, 01Z and
// 01ZX delay types; an empty slot is none.
std::vector<const sdf_rvalue*> spread_sdf_values(const std::vector<sdf_rvalue>& values);

class SdfValues {
public:
    explicit SdfValues(SdfSettings settings) : settings_(settings) {}

    // False after a counted C0191 error; true otherwise, also when the
    // generic was not found (a warning).
    bool annotate_delay_generic(int name, decl_node* target, sdf_mode mode,
                                const sdf_port_instance* first, const sdf_port_instance* second,
                                const std::vector<sdf_rvalue>& values);
    bool annotate_tchk_generic(int name, decl_node* target, const sdf_port_instance* first,
                               const sdf_port_instance* second, const sdf_rvalue& value);

    // One value into one place (a selected triple part, scaled).
    void apply_sdf_value(sdf_mode mode, double& place, const sdf_rvalue* value) const;

private:
    struct generic_value {
        decl_node* type;
        vital_type_info info;
        value_record* value;
        int count;  // doubles held
    };
    std::optional<generic_value> lookup_generic(int name, decl_node* target);
    // Finds the generic and hands `write` the first double and the count of
    // the whole scalar value or of each element the ports select.
    using element_writer = std::function<void(double*, int)>;
    bool annotate_generic(int name, decl_node* target, const sdf_port_instance* first,
                          const sdf_port_instance* second, const element_writer& write);
    bool type_mismatch(int name);
    // The element positions of the ports' elements; none when one falls
    // outside the generic's range or a port is not one of the target's.
    std::optional<std::vector<int>> element_positions(decl_node* target,
                                                      const sdf_port_instance* first,
                                                      const sdf_port_instance* second,
                                                      const generic_value& generic) const;

    SdfSettings settings_;
};

}  // namespace tarn::elab
