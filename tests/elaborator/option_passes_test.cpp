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

// A function of an unconstrained formal called with two actuals of one
// constraint and then with one of another.
constexpr const char* constrained_calls = R"(entity top is
end top;
architecture a of top is
  signal s : integer := 0;
  function ones (v : bit_vector) return integer is
    variable n : integer := 0;
  begin
    for i in v'range loop
      if v(i) = '1' then
        n := n + 1;
      end if;
    end loop;
    return n;
  end ones;
begin
  process
    variable u, w : bit_vector(3 downto 0) := "0101";
    variable z : bit_vector(0 to 7);
  begin
    s <= ones(u) + ones(w);
    s <= ones(z);
    wait;
  end process;
end a;
)";

// A procedure called with a name and an expression, and a statically true
// assertion.
constexpr const char* inlined_call = R"(entity top is
end top;
architecture a of top is
  signal s : integer := 0;
  procedure add (x : in integer; y : in integer; variable r : out integer) is
  begin
    r := x + y;
  end add;
begin
  process
    variable a, b, r : integer := 1;
  begin
    add(a, b + 1, r);
    assert true report "static";
    s <= r;
    wait;
  end process;
end a;
)";

// A function that calls itself, with a local variable of its own.
constexpr const char* recursive_call = R"(entity top is
end top;
architecture a of top is
  signal s : integer := 0;
  function deep (k : integer) return integer is
    variable d : integer := 0;
  begin
    if k > 0 then
      d := deep(k - 1) + 1;
    end if;
    return d;
  end deep;
begin
  process
    variable r : integer := 3;
  begin
    r := deep(r);
    s <= r;
    wait;
  end process;
end a;
)";

// A procedure whose nested procedure reads and writes its variable.
constexpr const char* nested_call = R"(entity top is
end top;
architecture a of top is
  signal s : integer := 0;
  procedure outer (a : in integer; r : out integer) is
    variable acc : integer := a;
    procedure inner (k : in integer) is
    begin
      acc := acc + k;
    end inner;
  begin
    inner(1);
    r := acc;
  end outer;
begin
  process
    variable r : integer := 0;
  begin
    outer(3, r);
    s <= r;
    wait;
  end process;
end a;
)";

const PassRow rows[] = {
    // The parent's variable takes its initial value at the call; the copy of
    // the nested procedure works on the copy of the variable.
    {"a nested procedure is inlined with its parent and reaches the parent's copy", nested_call,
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
    {"a second call with the same constraints reuses the specialisation", constrained_calls,
     {"-ss"}, "ones",
     "function ones (v:1) return integer\n"
     "decl variable v:1\n"
     "decl variable n:0 := 0\n"
     "decl loop _\n"
     "loop _ for i in v'left(1) to v'right(1)\n"
     "  if v(i) = 1\n"
     "    n := n + 1\n"
     "return n\n"
     "function ones (v:1) return integer\n"
     "decl variable v:1\n"
     "decl variable n:0 := 0\n"
     "decl loop _\n"
     "loop _ for i in 3 downto 0\n"
     "  if v(i) = 1\n"
     "    n := n + 1\n"
     "return n\n"
     "function ones (v:1) return integer\n"
     "decl variable v:1\n"
     "decl variable n:0 := 0\n"
     "decl loop _\n"
     "loop _ for i in 0 to 7\n"
     "  if v(i) = 1\n"
     "    n := n + 1\n"
     "return n\n"},
    {"without -ss no call is specialised", constrained_calls, {}, "ones",
     "function ones (v:1) return integer\n"
     "decl variable v:1\n"
     "decl variable n:0 := 0\n"
     "decl loop _\n"
     "loop _ for i in v'left(1) to v'right(1)\n"
     "  if v(i) = 1\n"
     "    n := n + 1\n"
     "return n\n"},
    {"inlining a call with actuals a and b + 1 assigns b + 1 to a copy of the formal",
     inlined_call, {"-si"}, "architecture",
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
    {"an assertion true disappears", inlined_call, {}, "architecture",
     "decl signal s := 0\n"
     "decl procedure add (x:1, y:1, r:2)\n"
     "decl process _\n"
     "body procedure add (x:1, y:1, r:2)\n"
     "  decl variable x:1\n"
     "  decl variable y:1\n"
     "  decl variable r:2\n"
     "  r := x + y\n"
     "process _\n"
     "  decl variable a:0 := 1\n"
     "  decl variable b:0 := 1\n"
     "  decl variable r:0 := 1\n"
     "  decl constant _ = \"static\"\n"
     "  decl type _\n"
     "  call add (a, b + 1, r)\n"
     "  s <= r\n"
     "  wait\n"},
    {"with -nrs an assertion true stays", inlined_call, {"-nrs"}, "architecture",
     "decl signal s := 0\n"
     "decl procedure add (x:1, y:1, r:2)\n"
     "decl process _\n"
     "body procedure add (x:1, y:1, r:2)\n"
     "  decl variable x:1\n"
     "  decl variable y:1\n"
     "  decl variable r:2\n"
     "  r := x + y\n"
     "process _\n"
     "  decl variable a:0 := 1\n"
     "  decl variable b:0 := 1\n"
     "  decl variable r:0 := 1\n"
     "  decl constant _ = \"static\"\n"
     "  decl type _\n"
     "  call add (a, b + 1, r)\n"
     "  assert 1 report \"static\" severity 2\n"
     "  s <= r\n"
     "  wait\n"},
    // Each inlined copy sets its local variable afresh; the copy of a
    // function being inlined keeps its own call.
    {"a function calling itself is inlined once into its own body", recursive_call, {"-si"},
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
