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
