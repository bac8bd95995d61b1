// VITAL generic names of SDF entries: a prefix for the kind of entry
// ("tpd", "tipd", "tdevice", "tsetup", ...), the names of the ports
// involved, the suffixes that spell out a COND condition, and edge suffixes,
// such as tpd_CLK_Q_posedge or tsetup_D_CLK_noedge_posedge.
//
// Name texts come from the installed name table (core/names.h). A name
// longer than sdf_max_generic_name characters is a counted error and gives
// no name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sdf/sdf_records.h"

namespace tarn {

constexpr std::size_t sdf_max_generic_name = 1023;

// The generic-name buffer: bounded; text past the bound is dropped and
// remembered as an overflow.
class GenericNameBuffer {
public:
    void reset(std::string_view prefix);
    void append(std::string_view text);
    const std::string& text() const { return text_; }
    bool overflowed() const { return overflowed_; }

    // "_" and the text of the name's last element.
    void append_port_name(const sdf_hier_name& name);
    // "tpd", then the input port's and the output port's name parts.
    void append_iopath_ports(const sdf_del_def& iopath);
    void append_edge_suffix(const sdf_edge& edge);
    void append_bit_suffix(sdf_bit_literal bit);
    void append_condition_suffix(const sdf_cond_expr& operand);
    void append_expression_suffix(const sdf_expr& expression);
    void append_tchk_port(const sdf_port_tchk& port);
    void append_tchk_condition(const sdf_port_tchk& port);
    void append_tchk_edge(const sdf_port_tchk& port);

private:
    void append_name(int name_id);
    void append_primary_suffix(const sdf_primary& primary);
    void append_constant_suffix(const sdf_constant& constant);

    std::string text_;
    bool overflowed_ = false;
};

// The generic of a delay entry of `cell`: "tpd" for IOPATH and COND, "tipd"
// for PORT and INTERCONNECT (the destination port), "tdevice" for DEVICE.
// None for NETDELAY, and after the counted error of an over-long name.
std::optional<std::string> delay_generic_name(const sdf_cell& cell, const sdf_del_def& entry);

// The generics of a timing check: the first value's, and for SETUPHOLD and
// NOCHANGE the second value's ("thold", "tnchold"). None for a constraint,
// and after the counted error of an over-long name.
struct tchk_generic_names {
    std::string first;
    std::optional<std::string> second;
};
std::optional<tchk_generic_names> tchk_generic_name(const sdf_tchk_def& check);

}  // namespace tarn
