// What the option passes of tarnlink make of small designs, read through
// the statement-tree dump: one row per pass result, each naming the design,
// the options and the text of the unit it rewrites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elaborated_design.h"

namespace tarn::elab::testing {
namespace {

struct PassRow {
    const char* name;
    const char* source;
    std::vector<std::string> options;
    const char* subject;  // "architecture", or the name of a subprogram
    const char* expected;
};

// A design of one process, beside the declarations given and a signal s
// the process drives.
std::string design(const std::string& declarations, const std::string& process) {
    return "entity top is\nend top;\narchitecture a of top is\n  signal s : integer := 0;\n" +
           declarations + "begin\n  process\n" + process + "  end process;\nend a;\n";
}

// A function of an unconstrained formal called with two actuals of one
// constraint and then with one of another; each copy folds its loop's
// bounds.
const std::string constrained_calls = design(
    R"(  function high (v : bit_vector) return integer is
    variable h : integer := -1;
  begin
    for i in v'low to v'high loop
      h := i;
    end loop;
    return h;
  end high;
)",
    R"(    variable u, w : bit_vector(3 downto 0) := "0101";
    variable z : bit_vector(0 to 7);
  begin
    s <= high(u) + high(w);
    s <= high(z);
    wait;
)");

// The text of the function high, its loop over the range given.
std::string high_text(const std::string& range) {
    return "function high (v:1) return integer\n"
           "decl variable v:1\n"
           "decl variable h:0 := -1\n"
           "decl loop _\n"
           "loop _ for i in " + range + "\n"
           "  h := i\n"
           "return h\n";
}
const std::string unspecialised_high = high_text("v'low(1) to v'high(1)");
const std::string specialised_high =
    unspecialised_high + high_text("0 to 3") + high_text("0 to 7");

// A statically true assertion.
const std::string true_assertion = design(
    "",
    R"(  begin
    assert true report "static";
    s <= 1;
    wait;
)");

// A procedure called with a name and an expression, and a statically true
// assertion.
const std::string inlined_call = design(
    R"(  procedure add (x : in integer; y : in integer; variable r : out integer) is
  begin
    r := x + y;
  end add;
)",
    R"(    variable a, b, r : integer := 1;
  begin
    add(a, b + 1, r);
    assert true report "static";
    s <= r;
    wait;
)");

// A function that calls itself, with a local variable of its own.
const std::string recursive_call = design(
    R"(  function deep (k : integer) return integer is
    variable d : integer := 0;
  begin
    if k > 0 then
      d := deep(k - 1) + 1;
    end if;
    return d;
  end deep;
)",
    R"(    variable r : integer := 3;
  begin
    r := deep(r);
    s <= r;
    wait;
)");

// A procedure whose nested procedure reads and writes its variable.
const std::string nested_call = design(
    R"(  procedure outer (a : in integer; r : out integer) is
    variable acc : integer := a;
    procedure inner (k : in integer) is
    begin
      acc := acc + k;
    end inner;
  begin
    inner(1);
    r := acc;
  end outer;
)",
    R"(    variable r : integer := 0;
  begin
    outer(3, r);
    s <= r;
    wait;
)");

const PassRow rows[] = {
    // The parent's variable takes its initial value at the call; the copy of
    // the nested procedure works on the copy of the variable.
    {"a nested procedure is inlined with its parent and reaches the parent's copy", nested_call.c_str(),
     {"-si"}, "architecture",
     "decl signal s := 0\n"
     "decl procedure outer (a:1, r:2)\n"
     "decl process _\n"
     "body procedure inner (k:1)\n"
     "  decl variable k:1\n"
     "  acc := acc + k\n"
     "body procedure outer (a:1, r:2)\n"
     "  decl variable a:1\n"
     "  decl variable r:2\n"
     "  decl variable acc:0 := a\n"
     "  decl procedure inner (k:1)\n"
     "  acc := acc + 1\n"
     "  r := acc\n"
     "process _\n"
     "  decl procedure inner (k:1)\n"
     "  decl variable acc:0\n"
     "  decl variable r:0 := 0\n"
     "  acc := 3\n"
     "  acc := acc + 1\n"
     "  r := acc\n"
     "  s <= r\n"
     "  wait\n"},
    {"a second call with the same constraints reuses the specialisation", constrained_calls.c_str(),
     {"-ss"}, "high", specialised_high.c_str()},
    {"without -ss no call is specialised", constrained_calls.c_str(), {}, "high",
     unspecialised_high.c_str()},
    {"inlining a call with actuals a and b + 1 assigns b + 1 to a copy of the formal",
     inlined_call.c_str(), {"-si"}, "architecture",
     "decl signal s := 0\n"
     "decl procedure add (x:1, y:1, r:2)\n"
     "decl process _\n"
     "body procedure add (x:1, y:1, r:2)\n"
     "  decl variable x:1\n"
     "  decl variable y:1\n"
     "  decl variable r:2\n"
     "  r := x + y\n"
     "process _\n"
     "  decl variable y:1\n"
     "  decl variable a:0 := 1\n"
     "  decl variable b:0 := 1\n"
     "  decl variable r:0 := 1\n"
     "  decl constant _ = \"static\"\n"
     "  decl type _\n"
     "  y := b + 1\n"
     "  r := a + y\n"
     "  s <= r\n"
     "  wait\n"},
    {"an assertion true disappears", true_assertion.c_str(), {}, "architecture",
     "decl signal s := 0\n"
     "decl process _\n"
     "process _\n"
     "  decl constant _ = \"static\"\n"
     "  decl type _\n"
     "  s <= 1\n"
     "  wait\n"},
    {"with -nrs an assertion true stays", true_assertion.c_str(), {"-nrs"}, "architecture",
     "decl signal s := 0\n"
     "decl process _\n"
     "process _\n"
     "  decl constant _ = \"static\"\n"
     "  decl type _\n"
     "  assert 1 report \"static\" severity 2\n"
     "  s <= 1\n"
     "  wait\n"},
    // Each inlined copy sets its local variable afresh; the copy of a
    // function being inlined keeps its own call.
    {"a function calling itself is inlined once into its own body", recursive_call.c_str(), {"-si"},
     "deep",
     "function deep (k:1) return integer\n"
     "decl variable d:0\n"
     "decl variable k:1\n"
     "decl variable k:1\n"
     "decl variable d:0 := 0\n"
     "if k > 0\n"
     "  k := k - 1\n"
     "  d := 0\n"
     "  if k > 0\n"
     "    d := deep(k - 1) + 1\n"
     "  d := d + 1\n"
     "return d\n"},
};

class OptionPasses : public ::testing::TestWithParam<PassRow> {};

TEST_P(OptionPasses, RewriteTheUnit) {
    const PassRow& row = GetParam();
    ElaboratedDesign d(row.source, row.options);
    ASSERT_EQ(d.errors(), 0) << d.output();
    std::string subject = row.subject;
    EXPECT_EQ(subject == "architecture" ? d.architecture_text() : d.subprogram_text(subject),
              row.expected);
}

std::string row_name(const ::testing::TestParamInfo<PassRow>& info) {
    std::string out;
    for (const char* c = info.param.name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, OptionPasses, ::testing::ValuesIn(rows), row_name);

}  // namespace
}  // namespace tarn::elab::testing
