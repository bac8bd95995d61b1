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

// A process of seven statements between a leading and a trailing wait.
constexpr const char* seven = R"(entity top is
  generic (n : integer := 2);
end top;
architecture a of top is
  signal x, y : integer := 0;
begin
  process
    variable v : integer := 0;
    constant k : integer := 3;
  begin
    wait for 1 ns;
    v := v + k;
    x <= v;
    if v > 3 then
      y <= 1;
    end if;
    x <= x + 1;
    y <= y + n;
    wait for 2 ns;
  end process;
end a;
)";

// Six statements with the trailing wait, a wait whose condition reads the
// process's variable, and an alias of a variable.
constexpr const char* six = R"(entity top is
end top;
architecture a of top is
  signal x : integer := 0;
begin
  process
    variable v : integer := 0;
  begin
    v := v + 1;
    x <= v;
    if v > 3 then
      x <= 1;
    end if;
    x <= 2;
    wait for 1 ns;
  end process;
  process
    variable v : integer := 0;
  begin
    v := v + 1;
    x <= v;
    x <= 1;
    x <= 2;
    x <= 3;
    x <= 4;
    v := v * 2;
    wait until v > 2;
  end process;
  process
    variable v : integer := 0;
    alias w : integer is v;
  begin
    w := w + 1;
    x <= w;
    x <= 1;
    x <= 2;
    x <= 3;
    x <= 4;
    x <= 5;
    wait for 1 ns;
  end process;
end a;
)";

// Procedures nested two deep reading and writing a variable of the outermost.
constexpr const char* nested = R"(entity top is
end top;
architecture a of top is
  procedure outer (a : in integer; r : out integer) is
    variable acc : integer := a;
    procedure inner (k : in integer) is
      procedure deepest is
      begin
        acc := acc * 2;
      end deepest;
    begin
      acc := acc + k;
      deepest;
    end inner;
    procedure alone (k : in integer) is
    begin
      assert k > 0;
    end alone;
  begin
    inner(1);
    alone(a);
    inner(a);
    r := acc;
  end outer;
begin
  process
    variable r : integer := 0;
  begin
    outer(3, r);
    wait;
  end process;
end a;
)";

// A block with two generics, one mapped and one left to its default, and
// three ports, two mapped to signals and one left open.
constexpr const char* generic_block = R"(entity top is
  generic (width : integer := 4);
end top;
architecture a of top is
  signal s, t : integer := 0;
begin
  b : block
    generic (g : integer; h : integer := 2);
    generic map (g => width + 1);
    port (p : in integer; q : out integer; r : in integer := 7);
    port map (p => s, q => t, r => open);
    constant gg : integer := g * h;
  begin
    q <= p + gg + r;
  end block b;
end a;
)";

// A block in a generate whose generic reads the generate's parameter.
constexpr const char* generated_block = R"(entity top is
end top;
architecture a of top is
  signal s : integer := 0;
begin
  gen : for i in 1 to 2 generate
    b : block
      generic (g : integer);
      generic map (g => i * 10);
    begin
      s <= g;
    end block b;
  end generate;
end a;
)";

// A nested function reading a formal of its parent, called in an expression.
constexpr const char* nested_function = R"(entity top is
end top;
architecture a of top is
  function scaled (a : integer) return integer is
    function part (k : integer) return integer is
    begin
      return a * k;
    end part;
  begin
    return part(2) + part(3);
  end scaled;
  signal s : integer := 0;
begin
  process
  begin
    s <= scaled(s);
    wait on s;
  end process;
end a;
)";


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
    {"a nested function's calls in expressions get the lifted actual", nested_function, {"-fs"},
     "scaled",
     "function scaled (a:1) return unknown\n"
     "decl variable a:1\n"
     "decl function part (k:1, a:3) return integer\n"
     "return part(2, a => a) + part(3, a => a)\n"},
    {"each copy of a generate flattens its block with constants of its own", generated_block,
     {"-fb"}, "architecture",
     "decl signal s := 0\n"
     "decl generate gen\n"
     "block gen(1)\n"
     "  decl block b\n"
     "  decl subtype _\n"
     "  decl constant _ = 1\n"
     "  block b\n"
     "    decl constant g = 10\n"
     "    s <= g\n"
     "block gen(2)\n"
     "  decl block b\n"
     "  decl subtype _\n"
     "  decl constant _ = 2\n"
     "  block b\n"
     "    decl constant g = 20\n"
     "    s <= g\n"},
    {"a block with generics reads only constants after flattening", generic_block, {"-fn"},
     "architecture",
     "decl signal s := 0\n"
     "decl signal t := 0\n"
     "decl block b\n"
     "block b\n"
     "  decl constant g = 5\n"
     "  decl constant h = 2\n"
     "  decl signal r := 7\n"
     "  decl constant gg = 10\n"
     "  t <= (s + gg) + r\n"},
    {"lifting adds one formal of mode inout and the variable as the last actual", nested,
     {"-fs"}, "outer",
     "procedure outer (a:1, r:2)\n"
     "decl variable a:1\n"
     "decl variable r:2\n"
     "decl variable acc:0 := a\n"
     "decl procedure inner (k:1, acc:3)\n"
     "decl procedure alone (k:1)\n"
     "call inner (1, acc => acc)\n"
     "call alone (a)\n"
     "call inner (a, acc => acc)\n"
     "r := acc\n"},
    {"a procedure two deep is lifted against its lifted parent", nested, {"-fs"}, "inner",
     "procedure inner (k:1, acc:3)\n"
     "decl variable acc:3\n"
     "decl variable k:1\n"
     "decl procedure deepest (acc:3)\n"
     "acc := acc + k\n"
     "call deepest (acc => acc)\n"},
    {"the innermost procedure reads the formal of its parent", nested, {"-fs"}, "deepest",
     "procedure deepest (acc:3)\n"
     "decl variable acc:3\n"
     "acc := acc * 2\n"},
    {"the outlined process calls outline between its waits", seven, {"-oa"}, "architecture",
     "decl signal x := 0\n"
     "decl signal y := 0\n"
     "decl process _\n"
     "process _\n"
     "  decl variable v:0 := 0\n"
     "  decl constant k = 3\n"
     "  wait for 1000000 fs\n"
     "  call outline (y, x, n, v)\n"
     "  wait for 2000000 fs\n"},
    {"six statements, a boundary wait with a condition or an alias keep the process", six, {"-oa"},
     "outline", ""},
    {"a process of seven statements between its waits moves into outline", seven, {"-oa"},
     "outline",
     "procedure outline (y:3, x:3, n:0, v:3)\n"
     "v := v + k\n"
     "x <= v\n"
     "if v > 3\n"
     "  y <= 1\n"
     "x <= x + 1\n"
     "y <= y + n\n"},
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

// Two outlined processes: two procedures named outline, told apart by
// their profiles; without -oa there is none.
TEST(Outlining, EachProcessGetsAProcedureOfItsOwn) {
    std::string two = seven;
    std::size_t at = two.find("end a;");
    std::size_t process = two.find("  process");
    two.insert(at, two.substr(process, two.find("end process;") + 13 - process));
    ElaboratedDesign outlined(two, {"-oa"});
    ASSERT_EQ(outlined.errors(), 0) << outlined.output();
    EXPECT_EQ(outlined.profiles("outline"), (std::vector<int>{1, 0}));
    ElaboratedDesign plain(two, {});
    EXPECT_TRUE(plain.profiles("outline").empty());
}

}  // namespace
}  // namespace tarn::elab::testing
