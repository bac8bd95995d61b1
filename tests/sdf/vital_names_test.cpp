// VITAL generic names of parsed SDF entries: one table of entries and the
// names they give, then over-long names.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sdf/vital_names.h"
#include "tests/sdf/sdf_test_support.h"

namespace tarn::testing {
namespace {

// One row of the table below. NameTable wraps `entry` in its section, parses the result and
// compares the generated names with `first` and `second`.
struct NameCase {
    const char* section;  // DELAY or TIMINGCHECK
    const char* entry;
    const char* first;  // nullptr: no generic
    // Read only for timing checks that yield a name; nullptr there asserts that no second name
    // comes back. SETUPHOLD and NOCHANGE rows set it, since one such entry gives both a setup and
    // a hold name.
    const char* second = nullptr;
    // A row that changes the instance must also spell out `second`, as the "*" row does with
    // nullptr. That row expects tdevice_Y, while the default top/u1 puts its last path component
    // in the name: tdevice_u1_Y.
    const char* instance = "top/u1";
};

// Names run prefix, ports, condition, then edges. Delay names leave out a missing edge, while
// timing checks spell it noedge, so SETUP D (posedge CLK) ends in _noedge_posedge. Bit selects on
// ports are dropped, but those in a delay condition are kept: A[2] | B[3:0] gives A_2_ORBB3TO0.
const NameCase name_cases[] = {
    {"DELAY", "(IOPATH A Z (1))", "tpd_A_Z"},
    {"DELAY", "(IOPATH (posedge CLK) Q (1) (2))", "tpd_CLK_Q_posedge"},
    {"DELAY", "(IOPATH (negedge CLK) Q (1))", "tpd_CLK_Q_negedge"},
    {"DELAY", "(IOPATH (01 A) Z (1))", "tpd_A_Z_01"},
    {"DELAY", "(IOPATH (10 A) Z (1))", "tpd_A_Z_10"},
    {"DELAY", "(IOPATH (0z A) Z (1))", "tpd_A_Z_0z"},
    {"DELAY", "(IOPATH (z1 A) Z (1))", "tpd_A_Z_z1"},
    {"DELAY", "(IOPATH (1z A) Z (1))", "tpd_A_Z_1z"},
    {"DELAY", "(IOPATH (z0 A) Z (1))", "tpd_A_Z_z0"},
    {"DELAY", "(IOPATH top/u1/A Z (1))", "tpd_A_Z"},
    {"DELAY", "(IOPATH A[3] Z[0:1] (1))", "tpd_A_Z"},
    {"DELAY", "(IOPATH z0 Z (1))", "tpd_z0_Z"},
    {"DELAY", "(COND A (IOPATH B Z (1)))", "tpd_B_Z_A"},
    {"DELAY", "(COND (TE == 0 && RB == 1) (IOPATH (posedge CP) Q (1)))",
     "tpd_CP_Q_OP_TE_EQ_0_AN_RB_EQ_1_CP_posedge"},
    {"DELAY", "(COND !A (IOPATH B Z (1)))", "tpd_B_Z_NT_A"},
    {"DELAY", "(COND ~&A (IOPATH B Z (1)))", "tpd_B_Z_NA_A"},
    {"DELAY", "(COND A ? B : C (IOPATH D Z (1)))", "tpd_D_Z_A_QM_B_CLN_C"},
    {"DELAY", "(COND {A B, C} (IOPATH D Z (1)))", "tpd_D_Z_OB_A_B_CM_C_CB"},
    {"DELAY", "(COND A[2] | B[3:0] (IOPATH D Z (1)))", "tpd_D_Z_A_2_ORBB3TO0"},
    {"DELAY", "(COND A === 1'b1 (IOPATH D Z (1)))", "tpd_D_Z_A_EQ3_1"},
    {"DELAY", "(COND A != 'B0 (IOPATH D Z (1)))", "tpd_D_Z_A_NE_0"},
    {"DELAY", "(COND A << 2 (IOPATH D Z (1)))", "tpd_D_Z_A_LS_2"},
    {"DELAY", "(IOPATH CIN SUM (1))", "tpd_CIN_SUM"},
    {"DELAY", "(COND Width == 1 (IOPATH \\DELAY Z (1)))",
     "tpd_DELAY_Z_width_EQ_1"},  // the table spells width its own way
    {"DELAY", "(PORT D (1))", "tipd_D"},
    {"DELAY", "(INTERCONNECT u1/Y u2/A (1))", "tipd_A"},
    {"DELAY", "(INTERCONNECT (INSTANCE u1) Y (INSTANCE u2) A (1))", "tipd_A"},
    {"DELAY", "(INTERCONNECT cell/CELL delay/Port (1))", "tipd_port"},
    {"DELAY", "(DEVICE Y (1))", "tdevice_u1_Y"},
    {"DELAY", "(DEVICE (1))", "tdevice_u1"},
    {"DELAY", "(DEVICE Y (1))", "tdevice_Y", nullptr, "*"},
    {"DELAY", "(NETDELAY n1 (1))", nullptr},
    {"TIMINGCHECK", "(SETUP D (posedge CLK) (1))", "tsetup_D_CLK_noedge_posedge"},
    {"TIMINGCHECK", "(HOLD D (negedge CLK) (1))", "thold_D_CLK_noedge_negedge"},
    {"TIMINGCHECK", "(SETUP D CLK (1))", "tsetup_D_CLK_noedge_noedge"},
    {"TIMINGCHECK", "(SETUPHOLD D (posedge CLK) (1) (2))", "tsetup_D_CLK_noedge_posedge",
     "thold_D_CLK_noedge_posedge"},
    {"TIMINGCHECK", "(NOCHANGE D (posedge CLK) (1) (2))", "tncsetup_D_CLK_noedge_posedge",
     "tnchold_D_CLK_noedge_posedge"},
    {"TIMINGCHECK", "(RECOVERY (posedge RB) (COND SB (negedge CP)) (1))",
     "trecovery_RB_CP_SB_posedge_negedge"},
    {"TIMINGCHECK", "(REMOVAL (posedge RB) (posedge CP) (1))", "tremoval_RB_CP_posedge_posedge"},
    {"TIMINGCHECK", "(SKEW A B (1))", "tskew_A_B_noedge_noedge"},
    {"TIMINGCHECK", "(WIDTH (posedge CLK) (1))", "tpw_CLK_posedge"},
    {"TIMINGCHECK", "(PERIOD CLK (1))", "tperiod_CLK_noedge"},
    {"TIMINGCHECK", "(SETUP (COND A == 1'b1 D) (posedge CLK) (1))",
     "tsetup_D_CLK_A_EQ_1_noedge_posedge"},
    {"TIMINGCHECK", "(HOLD (COND ~EN[2] D) (COND !RB CLK) (1))",
     "thold_D_CLK_NTB_EN_NT_RB_noedge_noedge"},
    {"TIMINGCHECK", "(SETUP (COND A !== 0 D) CLK (1))", "tsetup_D_CLK_A_NE3_0_noedge_noedge"},
    {"TIMINGCHECK", "(SKEWCONTRAINT (posedge A) (1))", nullptr},
};

class VitalNamesTest : public SdfTest {};

// All rows share one fixture, so `host_.errors` accumulates over the whole loop.
TEST_F(VitalNamesTest, NameTable) {
    for (const NameCase& c : name_cases) {
        // The first letter of the section picks the wrapping: a DELAY entry needs an extra
        // ABSOLUTE level and its closing parenthesis, as in (DELAY (ABSOLUTE (IOPATH A Z (1)))),
        // while a check sits directly inside (TIMINGCHECK ...).
        std::string body = std::string("(") + c.section +
                           (c.section[0] == 'D' ? " (ABSOLUTE " : " ") + c.entry +
                           (c.section[0] == 'D' ? "))" : ")");
        // `parsed` owns the file that `cell` and `spec` refer to, so it has to outlive both.
        ParsedSdf parsed = parse(sdf_with_cell(body, c.instance));
        // Stops the test at the first bad row, before the lookups below rely on a parsed cell. It
        // also catches an error raised while naming the previous row, in which case the entry
        // printed is one row too late.
        ASSERT_TRUE(host_.errors.empty())
            << c.entry << ": " << host_.errors.front() << parsed.messages;
        const sdf_cell& cell = parsed.file->cells.at(0);
        const sdf_timing_spec& spec = cell.timing_specs.at(0);
        if (spec.kind == sdf_timing_spec_kind::delay) {
            std::optional<std::string> name =
                delay_generic_name(cell, spec.deltypes.at(0).definitions.at(0));
            // A missing name and a nullptr expectation both become "(none)", so the two compare as
            // text and a mismatch prints readably.
            EXPECT_EQ(name.value_or("(none)"), c.first ? c.first : "(none)") << c.entry;
        } else {
            std::optional<tchk_generic_names> names = tchk_generic_name(spec.checks.at(0));
            EXPECT_EQ(names ? names->first : "(none)", c.first ? c.first : "(none)") << c.entry;
            if (names) {
                EXPECT_EQ(names->second.value_or("(none)"), c.second ? c.second : "(none)")
                    << c.entry;
            }
        }
    }
    // Covers the last row, whose naming errors no later iteration would notice.
    EXPECT_TRUE(host_.errors.empty());
}

// Names past 1023 characters are counted errors; the buffer never grows past it.
TEST_F(VitalNamesTest, OverlongNamesAreCountedErrors) {
    // One port of 600 characters fits, but two do not: tpd_, both ports and the underscore between
    // them make 1205.
    std::string port(600, 'p');
    ParsedSdf parsed = parse(sdf_with_cell("(DELAY (ABSOLUTE (IOPATH " + port + " " + port +
                                           " (1))))"
                                           "(TIMINGCHECK (SETUPHOLD " +
                                           port + " " + port + " (1) (2)))"));
    ASSERT_TRUE(host_.errors.empty());
    const sdf_cell& cell = parsed.file->cells.at(0);
    EXPECT_FALSE(
        delay_generic_name(cell, cell.timing_specs.at(0).deltypes.at(0).definitions.at(0)));
    EXPECT_FALSE(tchk_generic_name(cell.timing_specs.at(1).checks.at(0)));
    // One error per call: the SETUPHOLD check has two over-long names but adds a single error.
    ASSERT_EQ(host_.errors.size(), 2u);
    // The message quotes only the first 40 characters of the name: tpd_ and 36 of the port's.
    EXPECT_EQ(host_.errors[0],
              "SDF generic name tpd_" + std::string(36, 'p') + "... longer than 1023 characters");

    // Drives the buffer directly: 1 + 2000 characters are asked for, and the text must stop at the
    // limit with the overflow recorded.
    GenericNameBuffer buffer;
    buffer.reset("t");
    buffer.append(std::string(2000, 'x'));
    EXPECT_TRUE(buffer.overflowed());
    EXPECT_EQ(buffer.text().size(), sdf_max_generic_name);
}

TEST_F(VitalNamesTest, ExactlyTheLongestName) {
    std::string port(1014, 'p');  // tpd_, the port, _Z and _01 make 1023
    // The suffix _posedge is five characters longer than _01, so this name would need 1028 and
    // must be refused.
    ParsedSdf parsed =
        parse(sdf_with_cell("(DELAY (ABSOLUTE (IOPATH (posedge " + port + ") Z (1))))"));
    const sdf_cell& cell = parsed.file->cells.at(0);
    EXPECT_FALSE(
        delay_generic_name(cell, cell.timing_specs.at(0).deltypes.at(0).definitions.at(0)));
    // Drops the error reported for the refused name, so that the final check sees only what the
    // fitting name causes.
    host_.errors.clear();
    ParsedSdf shorter = parse(sdf_with_cell("(DELAY (ABSOLUTE (IOPATH (01 " + port + ") Z (1))))"));
    const sdf_cell& fits = shorter.file->cells.at(0);
    std::optional<std::string> name =
        delay_generic_name(fits, fits.timing_specs.at(0).deltypes.at(0).definitions.at(0));
    ASSERT_TRUE(name);
    // 4 + 1014 + 2 + 3 = 1023, which shows that the limit itself is still allowed.
    EXPECT_EQ(name->size(), 1023u);
    EXPECT_TRUE(host_.errors.empty());
}

}  // namespace
}  // namespace tarn::testing
