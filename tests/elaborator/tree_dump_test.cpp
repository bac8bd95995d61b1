// The statement-tree dump of an elaborated design: declarations, formals
// with their mode bits, calls with their actuals and the statements of a
// body, as the passes leave them.
#include <gtest/gtest.h>

#include "elaborated_design.h"

namespace tarn::elab::testing {
namespace {

// Elaborates one small design, once, and compares two exact texts of it: the dump of the
// subprogram bump alone, then that of the whole architecture, where the declarations come first
// and the bodies of bump and of the process follow them.
constexpr const char* design = R"(entity top is
end top;
architecture a of top is
  signal s : integer := 0;
  procedure bump (variable x : inout integer; k : in integer) is
  begin
    x := x + k;
  end bump;
begin
  process
    variable v : integer := 1;
  begin
    bump(v, 2);
    if v > 2 then
      s <= v after 1 ns;
    else
      s <= 0;
    end if;
    assert v = 3 report "wrong";
    wait;
  end process;
end a;
)";

TEST(TreeDump, ShowsFormalsCallsAndStatements) {
    ElaboratedDesign d(design, {});
    ASSERT_EQ(d.errors(), 0) << d.output();
    // A formal's number is its mode: 1 for k, which is in, and 3 for x, which is inout. The
    // process variable v below is no formal and shows 0.
    EXPECT_EQ(d.subprogram_text("bump"),
              "procedure bump (x:3, k:1)\n"
              "decl variable x:3\n"
              "decl variable k:1\n"
              "x := x + k\n");
    // Times are dumped in femtoseconds, so 1 ns reads 1000000 fs. The assertion gives no severity
    // and gets 2, the position of error in severity_level, which is VHDL's default.
    EXPECT_EQ(d.architecture_text(),
              "decl signal s := 0\n"
              "decl procedure bump (x:3, k:1)\n"
              "decl process _\n"
              "body procedure bump (x:3, k:1)\n"
              "  decl variable x:3\n"
              "  decl variable k:1\n"
              "  x := x + k\n"
              "process _\n"
              "  decl variable v:0 := 1\n"
              "  decl constant _ = \"wrong\"\n"
              "  decl type _\n"
              "  call bump (v, 2)\n"
              "  if v > 2\n"
              "    s <= v after 1000000 fs\n"
              "  else\n"
              "    s <= 0\n"
              "  assert v = 3 report \"wrong\" severity 2\n"
              "  wait\n");
}

}  // namespace
}  // namespace tarn::elab::testing
