// The VITAL rewrites of a cell's VITALBehavior process, read through the
// statement-tree dump. The cell uses a small package of its own that
// declares what each case needs under the VITAL names.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "elaborated_design.h"

namespace tarn::elab::testing {
namespace {

// Each case splices a few VHDL statements into the process of a cell, elaborates the cell under a
// top entity and compares what is left of the process with an exact text. The package, the cell
// and the top are joined into one source; behavior() then cuts the process out of the dump, and
// the loop at the end checks the error count and the text. The bodies in the package are empty or
// return a plain value, as the cases look at statements and not at simulated values. The parameter
// defaults do matter: a timing limit that is left out counts as 0 ns.
constexpr const char* vital_stub = R"(package timing is
  attribute VITAL_LEVEL1 : boolean;
  type std_ulogic is ('U', 'X', '0', '1', 'Z', 'W', 'L', 'H', '-');
  type std_ulogic_vector is array (natural range <>) of std_ulogic;
  subtype X01 is std_ulogic range 'X' to '1';
  function To_X01 (s : std_ulogic) return X01;
  type VitalTransitionType is (tr01, tr10);
  type VitalDelayType01 is array (VitalTransitionType range tr01 to tr10) of time;
  type VitalGlitchDataType is record
    SchedTime, GlitchTime : time;
    SchedValue, LastValue : std_ulogic;
  end record;
  type VitalPath01Type is record
    InputChangeTime : time;
    PathDelay : VitalDelayType01;
    PathCondition : boolean;
  end record;
  type VitalPathArray01Type is array (natural range <>) of VitalPath01Type;
  procedure VitalPathDelay01 (signal OutSignal : out std_ulogic;
                              variable GlitchData : inout VitalGlitchDataType;
                              constant OutSignalName : in string;
                              constant OutTemp : in std_ulogic;
                              constant Paths : in VitalPathArray01Type;
                              constant DefaultDelay : in VitalDelayType01 := (0 ns, 0 ns);
                              constant Mode : in integer := 0;
                              constant XOn : in boolean := true;
                              constant MsgOn : in boolean := true;
                              constant MsgSeverity : in severity_level := warning);
  procedure VitalPathDelay01Z (signal OutSignal : out std_ulogic;
                               variable GlitchData : inout VitalGlitchDataType;
                               constant OutSignalName : in string;
                               constant OutTemp : in std_ulogic;
                               constant Paths : in VitalPathArray01Type;
                               constant DefaultDelay : in VitalDelayType01 := (0 ns, 0 ns);
                               constant Mode : in integer := 0;
                               constant XOn : in boolean := true;
                               constant MsgOn : in boolean := true;
                               constant MsgSeverity : in severity_level := warning;
                               constant OutputMap : in string := "UX01ZWLH-");
  procedure VitalGlitch (signal OutSignal : out std_ulogic;
                         variable GlitchData : inout VitalGlitchDataType;
                         constant OutSignalName : in string;
                         constant NewValue : in std_ulogic;
                         constant NewDelay : in time := 0 ns;
                         constant Mode : in integer := 0;
                         constant XOn : in boolean := true;
                         constant MsgOn : in boolean := false;
                         constant MsgSeverity : in severity_level := warning);
  function VitalCalcDelay (NewVal, OldVal : std_ulogic; Delay : VitalDelayType01) return time;
  procedure VitalWireDelay (signal OutSig : out std_ulogic; signal InSig : in std_ulogic;
                            constant twire : in VitalDelayType01);
  procedure VitalRecoveryRemovalCheck (variable Violation : out X01;
                                       signal TestSignal : in std_ulogic;
                                       constant Recovery : in time := 0 ns;
                                       constant Removal : in time := 0 ns);
  procedure VitalPeriodPulseCheck (variable Violation : out X01;
                                   signal TestSignal : in std_ulogic;
                                   constant Period : in time := 0 ns;
                                   constant PulseWidthHigh : in time := 0 ns;
                                   constant PulseWidthLow : in time := 0 ns);
  type VitalTableSymbolType is ('/', '\', 'P', 'N', 'r', 'f', 'p', 'n', 'R', 'F', '^', 'v',
                                'E', 'A', 'D', '*', 'X', '0', '1', '-', 'B', 'Z', 'S');
  type VitalStateTableType is array (natural range <>, natural range <>) of VitalTableSymbolType;
  procedure VitalStateTable (variable Result : inout std_ulogic;
                             variable PreviousDataIn : inout std_ulogic_vector;
                             constant StateTable : in VitalStateTableType;
                             constant DataIn : in std_ulogic_vector);
  function VitalTruthTable (TruthTable : VitalStateTableType; DataIn : std_ulogic_vector)
    return std_ulogic;
end timing;

package body timing is
  function To_X01 (s : std_ulogic) return X01 is
  begin
    return 'X';
  end To_X01;
  procedure VitalPathDelay01 (signal OutSignal : out std_ulogic;
                              variable GlitchData : inout VitalGlitchDataType;
                              constant OutSignalName : in string;
                              constant OutTemp : in std_ulogic;
                              constant Paths : in VitalPathArray01Type;
                              constant DefaultDelay : in VitalDelayType01 := (0 ns, 0 ns);
                              constant Mode : in integer := 0;
                              constant XOn : in boolean := true;
                              constant MsgOn : in boolean := true;
                              constant MsgSeverity : in severity_level := warning) is
  begin
  end VitalPathDelay01;
  procedure VitalPathDelay01Z (signal OutSignal : out std_ulogic;
                               variable GlitchData : inout VitalGlitchDataType;
                               constant OutSignalName : in string;
                               constant OutTemp : in std_ulogic;
                               constant Paths : in VitalPathArray01Type;
                               constant DefaultDelay : in VitalDelayType01 := (0 ns, 0 ns);
                               constant Mode : in integer := 0;
                               constant XOn : in boolean := true;
                               constant MsgOn : in boolean := true;
                               constant MsgSeverity : in severity_level := warning;
                               constant OutputMap : in string := "UX01ZWLH-") is
  begin
  end VitalPathDelay01Z;
  procedure VitalGlitch (signal OutSignal : out std_ulogic;
                         variable GlitchData : inout VitalGlitchDataType;
                         constant OutSignalName : in string;
                         constant NewValue : in std_ulogic;
                         constant NewDelay : in time := 0 ns;
                         constant Mode : in integer := 0;
                         constant XOn : in boolean := true;
                         constant MsgOn : in boolean := false;
                         constant MsgSeverity : in severity_level := warning) is
  begin
  end VitalGlitch;
  function VitalCalcDelay (NewVal, OldVal : std_ulogic; Delay : VitalDelayType01) return time is
  begin
    return Delay(tr01);
  end VitalCalcDelay;
  procedure VitalWireDelay (signal OutSig : out std_ulogic; signal InSig : in std_ulogic;
                            constant twire : in VitalDelayType01) is
  begin
  end VitalWireDelay;
  procedure VitalRecoveryRemovalCheck (variable Violation : out X01;
                                       signal TestSignal : in std_ulogic;
                                       constant Recovery : in time := 0 ns;
                                       constant Removal : in time := 0 ns) is
  begin
  end VitalRecoveryRemovalCheck;
  procedure VitalPeriodPulseCheck (variable Violation : out X01;
                                   signal TestSignal : in std_ulogic;
                                   constant Period : in time := 0 ns;
                                   constant PulseWidthHigh : in time := 0 ns;
                                   constant PulseWidthLow : in time := 0 ns) is
  begin
  end VitalPeriodPulseCheck;
  procedure VitalStateTable (variable Result : inout std_ulogic;
                             variable PreviousDataIn : inout std_ulogic_vector;
                             constant StateTable : in VitalStateTableType;
                             constant DataIn : in std_ulogic_vector) is
  begin
  end VitalStateTable;
  function VitalTruthTable (TruthTable : VitalStateTableType; DataIn : std_ulogic_vector)
    return std_ulogic is
  begin
    return 'X';
  end VitalTruthTable;
end timing;
)";

// A VITAL_LEVEL1 cell whose VITALBehavior process holds `statements`,
// instantiated once by the top entity.
std::string cell(const std::string& statements) {
    // The tables list the input columns first and the output last; dff_tab, when used with two
    // inputs, has a column for the present state in between. Its row '/', '1', '-', '1' then
    // reads: a rises from '0' to '1', b is '1', the state does not matter, the output is '1'. Its
    // last row keeps the state with 'S'. no_rows has the null range 1 to 0 and so holds no row. Of
    // the delays, tpd_a_z and tpd_b_z are equal, 2 ns for both transitions, while tpd_c_z has 5 ns
    // for one and 7 ns for the other.
    return std::string(vital_stub) + R"(
use work.timing.all;
entity cell is
  generic (tpd_a_z : VitalDelayType01 := (2 ns, 2 ns);
           tpd_b_z : VitalDelayType01 := (2 ns, 2 ns);
           tpd_c_z : VitalDelayType01 := (5 ns, 7 ns));
  port (a, b, c : in std_ulogic; y, z : out std_ulogic);
end cell;

architecture vital of cell is
  attribute VITAL_LEVEL1 of vital : architecture is TRUE;
  constant dff_tab : VitalStateTableType(0 to 1, 0 to 3) := (
    ('/', '1', '-', '1'),
    ('-', '-', '-', 'S'));
  constant and_tab : VitalStateTableType(0 to 1, 0 to 2) := (
    ('1', '1', '1'),
    ('0', '-', '0'));
  constant edge_tab : VitalStateTableType(0 to 0, 0 to 2) := (0 => ('/', '1', '1'));
  constant dash_tab : VitalStateTableType(0 to 1, 0 to 2) := (
    ('-', '-', '1'),
    ('0', '0', '0'));
  constant no_rows : VitalStateTableType(1 to 0, 0 to 2) := (1 to 0 => (others => '0'));
  constant one_path : VitalPathArray01Type(0 to 0) := (0 => (0 ns, (1 ns, 1 ns), TRUE));
  constant z_tab : VitalStateTableType(0 to 0, 0 to 3) := (0 => ('Z', '1', '-', '1'));
begin
  VITALBehavior : process (a, b, c)
    variable q : std_ulogic;
    variable prev : std_ulogic_vector(0 to 1);
    variable v : X01;
    variable gd : VitalGlitchDataType;
  begin
)" + statements + R"(
  end process;
end vital;

use work.timing.all;
entity top is
end top;
architecture a of top is
  signal x, y, w, z : std_ulogic;
begin
  u1 : entity work.cell port map (a => x, b => y, c => w, y => open, z => z);
end a;
)";
}

// The statements of the VITALBehavior process as the dump shows them,
// without the process's declarations.
std::string behavior(const std::string& architecture) {
    // The two leading blanks are part of the search: a declaration line reads decl process, with a
    // single blank before process, so it does not match and the search goes on to the line that
    // opens the process's own statements. They are also the depth of that line in the dump, where
    // a level is two blanks.
    const std::string header = "  process VITALBehavior";
    std::size_t at = architecture.find(header);
    // The returned text matches no expected body, not even an empty one, so a case whose
    // statements should all disappear still fails when the process itself is gone; the dump is
    // added to show what was there instead.
    if (at == std::string::npos) return "no VITALBehavior process:\n" + architecture;
    std::string out;
    std::size_t line = architecture.find('\n', at) + 1;
    while (line < architecture.size()) {
        std::size_t end = architecture.find('\n', line);
        std::string text = architecture.substr(line, end - line);
        line = end + 1;
        // The process stands at two blanks, so its content has four or more; the first line with
        // fewer belongs to something after the process and ends the loop.
        if (text.compare(0, 4, "    ") != 0) break;
        // Only the common four blanks go: a statement inside an if keeps its further indentation,
        // two blanks a level, as the expected texts have it.
        text.erase(0, 4);
        // Drops the declarations at the process's own level, such as q, prev, v and gd. The
        // comparison is with the start of the line after the four blanks went, so a declaration
        // nested deeper would be kept.
        if (text.compare(0, 5, "decl ") != 0) out += text + "\n";
    }
    return out;
}

// One row of the table below. Its strings are pointers to literals, which outlive the array. The
// text in body is compared whole, and also when errors is not zero: an error in a table does not
// stop the dump, and the row states what the process holds after it.
struct Case {
    const char* name;
    const char* statements;
    // Handed to the elaborator as separate words, an option and its value each on its own, as in
    // -sdf followed by the file's path.
    std::vector<std::string> options;
    int errors;
    const char* body;
    bool std_ulogic = true;  // false: the logic type has another name
};

// The cell with its logic type renamed.
std::string without_std_ulogic(std::string source) {
    // The search takes up at the place of the last replacement. The six letters put there do not
    // contain the longer name, so nothing is matched twice and the loop ends. Matching by
    // substring also turns std_ulogic_vector into ulogic_vector, in the package, the cell and the
    // top alike, so the source stays consistent and elaborates without errors; the rewrites just
    // find no type of the expected name. The 10 is the length of std_ulogic.
    for (std::size_t at = source.find("std_ulogic"); at != std::string::npos;
         at = source.find("std_ulogic", at))
        source.replace(at, 10, "ulogic");
    return source;
}

// An SDF file giving tpd_a_z the delay that tpd_b_z has.
std::string cell_sdf() {
    std::string path = ::testing::TempDir() + "vital_cell.sdf";
    // The single value 2 at a time scale of 1 ns is 2 ns, which is also the generic's default. The
    // delays of the two paths are therefore equal with and without the file, and a different
    // result with -sdf comes from the option and not from the numbers. The unnamed stream is
    // destroyed at the end of the statement, which closes the file before its path is returned.
    std::ofstream(path) << "(DELAYFILE (SDFVERSION \"3.0\") (DESIGN \"top\") (TIMESCALE 1ns)\n"
                           " (CELL (CELLTYPE \"cell\") (INSTANCE u1)\n"
                           "  (DELAY (ABSOLUTE (IOPATH a z (2))))))\n";
    return path;
}

// Shared by three cases, so that their expected texts differ by the options alone. Both paths have
// the delay (2 ns, 2 ns), the same for either transition, and so without options the choice
// becomes the constant 2000000 fs. With -sdf the value is left to VitalCalcDelay, and with -O0 the
// procedure call stays as written.
constexpr const char* two_true_paths =
    "    VitalPathDelay01(z, gd, \"z\", q, ((a'last_event, tpd_a_z, TRUE),"
    " (b'last_event, tpd_b_z, TRUE)));\n";

// In the path-delay texts a path counts when its input changed just now, as in a'last_event = 0
// fs, and its condition holds. DefaultDelay stays TRUE when no path counted, and PropDelay is then
// 0 fs, the declared default. Where TempDelay is used, the smaller delay wins. gd.LastValue is set
// after VitalCalcDelay has read it as the old value; set earlier, old and new would be the same.
// The TRUE passed to VitalGlitch is MsgOn, which defaults to true in VitalPathDelay01 but to false
// in VitalGlitch, so leaving it open would turn messages off.
TEST(VitalRewrites, ProcessBodies) {
    // In the table texts 'X' is position 1. For dff_tab the '/' becomes prev(0) = 2 and a = 3, a
    // '-' gives no condition, and 'S' gives q := q. prev is updated after the lookup, since the
    // edge test needs the old input. For and_tab, a = 3 with b = 3 gives 3, a = 2 gives 2, and the
    // rest, such as a = 3 with b = 2, falls to the else and gives 1. In dash_tab the first row
    // matches whatever comes, so the second makes no statement.
    const Case cases[] = {
        {"a recovery/removal check with both limits zero disappears",
         "    VitalRecoveryRemovalCheck(Violation => v, TestSignal => a, Recovery => 0 ns,"
         " Removal => 0 ns);\n",
         {}, 0, ""},
        {"a recovery/removal check with a limit stays",
         "    VitalRecoveryRemovalCheck(v, a, 1 ns);\n",
         {}, 0, "call VitalRecoveryRemovalCheck (v, a, 1000000 fs)\n"},
        {"a period check whose limits are all zero disappears",
         "    VitalPeriodPulseCheck(Violation => v, TestSignal => a, PulseWidthLow => 0 ns);\n",
         {}, 0, ""},
        {"a period check with a period stays, its pulse widths zero",
         "    VitalPeriodPulseCheck(Violation => v, TestSignal => a, Period => 10 ns);\n",
         {}, 0,
         "call VitalPeriodPulseCheck (Violation => v, TestSignal => a, Period => 10000000 fs)\n"},
        {"a path whose condition is FALSE makes no statement",
         "    VitalPathDelay01(z, gd, \"z\", q, ((a'last_event, tpd_a_z, FALSE),"
         " (c'last_event, tpd_c_z, a = '1')));\n",
         {}, 0,
         "if not ((gd.SchedTime <= now()) and (gd.SchedValue = q))\n"
         "  DefaultDelay := TRUE\n"
         "  if (a = 3) and (c'last_event = 0 fs)\n"
         "    TempDelay := VitalCalcDelay(q, gd.LastValue, DelayConst)\n"
         "    if DefaultDelay or (TempDelay < PropDelay)\n"
         "      PropDelay := TempDelay\n"
         "      DefaultDelay := FALSE\n"
         "  if DefaultDelay\n"
         "    PropDelay := 0 fs\n"
         "  gd.LastValue := q\n"
         "  call VitalGlitch (z, gd, \"z\", q, PropDelay, open, open, TRUE, open)\n"},
        {"two TRUE paths of equal delays make one if statement", two_true_paths, {}, 0,
         "if not ((gd.SchedTime <= now()) and (gd.SchedValue = q))\n"
         "  DefaultDelay := TRUE\n"
         "  if (a'last_event = 0 fs) or (b'last_event = 0 fs)\n"
         "    PropDelay := 2000000 fs\n"
         "    DefaultDelay := FALSE\n"
         "  if DefaultDelay\n"
         "    PropDelay := 0 fs\n"
         "  gd.LastValue := q\n"
         "  call VitalGlitch (z, gd, \"z\", q, PropDelay, open, open, TRUE, open)\n"},
        {"a wire delay becomes a transport assignment, a path delay the choice of the delay",
         "    VitalWireDelay(y, c, tpd_c_z);\n"
         "    VitalPathDelay01(z, gd, \"z\", q, (0 => (a'last_event, tpd_c_z, TRUE)));\n",
         {}, 0,
         "y <= transport c after VitalCalcDelay(c, c'last_value(1), tpd_c_z)\n"
         "if not ((gd.SchedTime <= now()) and (gd.SchedValue = q))\n"
         "  DefaultDelay := TRUE\n"
         "  if a'last_event = 0 fs\n"
         "    PropDelay := VitalCalcDelay(q, gd.LastValue, DelayConst)\n"
         "    DefaultDelay := FALSE\n"
         "  if DefaultDelay\n"
         "    PropDelay := 0 fs\n"
         "  gd.LastValue := q\n"
         "  call VitalGlitch (z, gd, \"z\", q, PropDelay, open, open, TRUE, open)\n"},
        {"with -sdf equal delays still share an if but are not folded", two_true_paths,
         {"-sdf", cell_sdf()}, 0,
         "if not ((gd.SchedTime <= now()) and (gd.SchedValue = q))\n"
         "  DefaultDelay := TRUE\n"
         "  if (a'last_event = 0 fs) or (b'last_event = 0 fs)\n"
         "    PropDelay := VitalCalcDelay(q, gd.LastValue, DelayConst)\n"
         "    DefaultDelay := FALSE\n"
         "  if DefaultDelay\n"
         "    PropDelay := 0 fs\n"
         "  gd.LastValue := q\n"
         "  call VitalGlitch (z, gd, \"z\", q, PropDelay, open, open, TRUE, open)\n"},
        {"a path table given as a constant stays a call",
         "    VitalPathDelay01(z, gd, \"z\", q, one_path);\n", {}, 0,
         "call VitalPathDelay01 (z, gd, \"z\", q, one_path, open, open, open, open, open)\n"},
        {"VitalPathDelay01Z with its own output map stays a call",
         "    VitalPathDelay01Z(z, gd, \"z\", q, ((a'last_event, tpd_a_z, TRUE),"
         " (b'last_event, tpd_b_z, TRUE)), OutputMap => \"UX01ZWLHX\");\n",
         {}, 0,
         "call VitalPathDelay01Z (z, gd, \"z\", q, ((a'last_event, tpd_a_z, 1), "
         "(b'last_event, tpd_b_z, 1)), OutputMap => \"UX01ZWLHX\")\n"},
        {"-O0 leaves the calls", two_true_paths, {"-O0"}, 0,
         "call VitalPathDelay01 (z, gd, \"z\", q, ((a'last_event, tpd_a_z, 1), "
         "(b'last_event, tpd_b_z, 1)))\n"},
        {"a state table of 3 inputs against a previous state of 2 stays a call",
         "    VitalStateTable(q, prev, dff_tab, (a, b, c));\n", {}, 0,
         "call VitalStateTable (q, prev, dff_tab, (a, b, c))\n"},
        // '0' and '1' are the positions 2 and 3 of std_ulogic; the X01
        // copies are named like the objects they copy.
        {"a state table of 2 inputs: an edge, a level, a row of '-' keeping the state",
         "    VitalStateTable(q, prev, dff_tab, (a, b));\n", {}, 0,
         "q := To_X01(q)\n"
         "a := To_X01(a)\n"
         "b := To_X01(b)\n"
         "if ((prev(0) = 2) and (a = 3)) and (b = 3)\n"
         "  q := 3\n"
         "else\n"
         "  q := q\n"
         "prev(0) := a\n"
         "prev(1) := b\n"},
        {"a truth table ends in an 'X' branch",
         "    q := VitalTruthTable(and_tab, (a, b));\n", {}, 0,
         "a := To_X01(a)\n"
         "b := To_X01(b)\n"
         "if (a = 3) and (b = 3)\n"
         "  q := 3\n"
         "elsif a = 2\n"
         "  q := 2\n"
         "else\n"
         "  q := 1\n"},
        {"without std_ulogic the tables stay calls",
         "    VitalStateTable(q, prev, dff_tab, (a, b));\n", {}, 0,
         "call VitalStateTable (q, prev, dff_tab, (a, b))\n", false},
        {"'Z' in an input column of a state table is an error",
         "    VitalStateTable(q, prev, z_tab, (a, b));\n", {}, 1,
         "q := To_X01(q)\n"
         "a := To_X01(a)\n"
         "b := To_X01(b)\n"
         "if b = 3\n"
         "  q := 3\n"
         "else\n"
         "  q := 1\n"
         "prev(0) := a\n"
         "prev(1) := b\n"},
        {"a first row of '-' is the whole lookup",
         "    q := VitalTruthTable(dash_tab, (a, b));\n", {}, 0,
         "a := To_X01(a)\n"
         "b := To_X01(b)\n"
         "q := 3\n"},
        {"a table without rows makes the output 'X'",
         "    q := VitalTruthTable(no_rows, (a, b));\n", {}, 0,
         "a := To_X01(a)\n"
         "b := To_X01(b)\n"
         "q := 1\n"},
        {"an edge in a truth table is an error and the call stays",
         "    q := VitalTruthTable(edge_tab, (a, b));\n", {}, 1,
         "q := VitalTruthTable(edge_tab, (a, b))\n"},
    };
    // The EXPECT checks below do not end the test, so one failing row does not hide the rows after
    // it; the row's name in the message tells which one it was.
    for (const Case& c : cases) {
        std::string source = cell(c.statements);
        // Each row gets a design of its own. The type is renamed in the whole source, after the
        // cell was put together, since the package that declares it must change along with its
        // uses.
        ElaboratedDesign d(c.std_ulogic ? source : without_std_ulogic(source), c.options);
        EXPECT_EQ(d.errors(), c.errors) << c.name << "\n" << d.output();
        EXPECT_EQ(behavior(d.architecture_text()), c.body) << c.name;
    }
}

}  // namespace
}  // namespace tarn::elab::testing
