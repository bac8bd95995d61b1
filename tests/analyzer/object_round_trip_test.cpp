// An analyzed design read back from its object file: the declarations read
// print exactly like the ones the analyzer built, and the code section read
// writes back into the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/driver/driver.h"
#include "analyzer_fixture.h"
#include "core/code_stream_reader.h"
#include "core/object_file.h"
#include "core/object_reader.h"
#include "core/standard.h"
#include "tests/core/code_rewriter.h"
#include "tests/core/core_test_support.h"
#include "tests/core/graph_text.h"
#include "analyzer/semantics/visibility.h"

namespace tarn {
namespace {

using testing::AnalyzerTest;
using testing::GraphText;
using testing::InTempDir;
using testing::rest_of_file;
using testing::Rewriter;

// Carries the text of the last error from abort_compile to the catch in the test.
struct ReadFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The analyzer's scopes and lookups, with an abort path that returns to the
// test instead of ending the program.
class ReturningHost : public CoreHost {
public:
    // Each print replaces the text before it, so at an abort this holds the last message printed.
    // The test clears it before each run to keep an earlier run's message from being reported
    // again.
    std::string last_error;
    void print_error(std::string_view text) override { last_error = text; }
    // The throw leaves the reader in mid-call, so the pop_scope calls it still owed are skipped;
    // whoever catches ReadFailed has to pop those scopes.
    void abort_compile() override { throw ReadFailed(last_error); }
    void push_scope(decl_list* list, decl_node* owner) override { tarn::push_scope(list, owner); }
    void pop_scope() override { tarn::pop_scope(); }
    decl_node* lookup_ident(int name) override { return tarn::lookup_ident(name); }
    decl_node* lookup_ident_kind(int name, int kind) override {
        return tarn::lookup_ident_kind(name, kind);
    }
    decl_node* lookup_subprogram(int name, int profile) override {
        return tarn::lookup_subprogram(name, profile);
    }
};

// Tests share two halves: analyze() writes the object file, and the text and byte helpers compare
// what is read back with what was built or stored. File names are relative, so dir_ has to be in
// place throughout.
class ObjectRoundTripTest : public AnalyzerTest {
protected:
    // Analyzes `source` as t.vhd into t.an; true when it compiled.
    bool analyze(const std::string& source) {
        std::FILE* f = std::fopen("t.vhd", "w");
        std::fputs(source.c_str(), f);
        std::fclose(f);
        // The argument array holds the source name alone, with no program name in front, and is a
        // writable char array because argv takes char pointers that are not const.
        char name[] = "t.vhd";
        char* argv[] = {name};
        if (!parse_options(1, argv)) return false;
        init_compile();
        compile();
        return errors() == 0;
    }

    // Keeps the root region's own entries out of the comparison: anonymous nodes and the standard
    // and textio packages are dropped, and so is every kind not listed here.
    static bool is_unit(const decl_node* n) {
        if (n->name == id_anonymous) return false;
        if (n->kind == kind_package) return n->name != id_standard && n->name != id_textio;
        return n->kind == kind_entity || n->kind == kind_architecture ||
               n->kind == kind_configuration;
    }

    // The units of the root region, in the order the reader returns them.
    std::string written_units() {
        std::vector<decl_node*> units;
        // Inserting at the front reverses the region's list, so the unit declared last is printed
        // first.
        for (decl_cell* c = error_nodes().root_region->first; c; c = c->next)
            if (c->node && is_unit(c->node)) units.insert(units.begin(), c->node);
        // One GraphText serves all units, and each result replaces the one before, so the text
        // returned is that of the last call. The reading side does the same, which makes the order
        // of units matter.
        GraphText text;
        std::string all;
        for (decl_node* n : units) all = text.of(n);
        return all;
    }

    // The code section again from what read_units made: units in file
    // order, a package's declaration before its body, and a body's
    // subprograms after it.
    static std::string rewritten_section(const code_unit* list, const ObjectReaderState& reader) {
        std::vector<const code_unit*> units;
        // The list is reversed into file order, and units whose file is 0 are left out of the
        // section.
        for (const code_unit* u = list; u; u = u->next)
            if (u->file != 0) units.insert(units.begin(), u);
        Rewriter r(reader);
        std::vector<const decl_node*> packages_seen;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const code_unit* u = units[i];
            const decl_node* n = u->node;
            switch (n->kind) {
            case kind_entity:
            case kind_architecture:
                r.out.i(n->kind == kind_entity ? code_entity : code_architecture);
                r.name(n);
                r.statements(u->statements);
                break;
            case kind_package:
            case kind_placeholder: {
                // The same package node can occur twice: its first occurrence is written as the
                // declaration, a later one as the body. A placeholder node is always written as a
                // body.
                bool declared =
                    n->kind == kind_package &&
                    std::find(packages_seen.begin(), packages_seen.end(), n) == packages_seen.end();
                packages_seen.push_back(n);
                r.out.i(declared ? code_package : code_package_body);
                r.name(n);
                if (!declared) {
                    // The body takes in the subprogram units that directly follow it. The index
                    // stops on the last one taken, so the outer loop goes on after it; with a body
                    // at 1 and subprograms at 2, 3 and 4, the next unit handled is 5.
                    for (; i + 1 < units.size() && units[i + 1]->node->kind == kind_subprogram;
                         ++i) {
                        r.out.ints(code_subprogram_body, 0);
                        r.name(units[i + 1]->node);
                        r.statements(units[i + 1]->statements);
                    }
                }
                r.out.i(code_package_end);
                break;
            }
            // A subprogram unit that doesn't follow a package body also ends up here and fails the
            // test.
            default: ADD_FAILURE() << "unit of kind " << n->kind;
            }
        }
        r.out.i(code_end);
        return r.out.str();
    }

    void expect_round_trip(const std::string& source) {
        ASSERT_TRUE(analyze(source)) << output();
        // The built graph is turned into text before anything is read back, so loading can't
        // affect the expected side.
        std::string before = written_units();

        std::string source_path;
        std::FILE* file = open_object(context_.files.object_path, source_path);
        ASSERT_NE(file, nullptr);
        // Neither load_object nor read_units is given the file, so it has to be made current
        // before they run.
        CurrentObjectFile current(file);
        use_standard();
        decl_list* loaded = load_object();
        // The code section starts where load_object stops. The position is kept now because
        // read_units moves on from it, and the same bytes are read again for the comparison.
        long code = std::ftell(file);
        GraphText text;
        std::string after;
        for (decl_cell* c = loaded->first; c; c = c->next) after = text.of(c->node);
        EXPECT_EQ(after, before);

        code_unit* units = nullptr;
        context_.core.reader.object_name = lookup_name("t.an");
        read_units(&units);
        std::string rewritten = rewritten_section(units, context_.core.reader);
        std::fseek(file, code, SEEK_SET);
        std::string bytes = rest_of_file(file);
        std::fclose(file);
        // Sizes are compared first for a readable failure; the contents go through a plain bool so
        // that a mismatch doesn't print two binary strings.
        EXPECT_EQ(rewritten.size(), bytes.size());
        EXPECT_TRUE(rewritten == bytes) << "code section differs";
        // Two empty or nearly empty texts would also be equal, so a minimum length shows that
        // declarations were really compared.
        EXPECT_GT(before.size(), 500u);
    }

    InTempDir dir_;
};

// Covers the type forms, constants of several types and three subprograms with bodies. Values stay
// in range: limit is 3 + 4 = 7 within 0 to 15, and mm is 1000 um within 0 to 1000000.
const char* const package_source = R"(package shapes is
  type state is (idle, busy, done);
  type small is range 0 to 15;
  type dist is range 0 to 1000000
    units um; mm = 1000 um; end units;
  type point is record x, y : integer; end record;
  type point_ptr is access point;
  type words is array (natural range <>) of bit_vector(7 downto 0);
  subtype nibble is bit_vector(3 downto 0);
  constant origin : point := (0, 0);
  constant limit : small := 3 + 4;
  constant name : string := "shapes";
  constant ratio : real := 2.5;
  constant delay : time := 5 ns;
  constant mask : nibble := "1010";
  function inc (x : integer) return integer;
  function "+" (a, b : point) return point;
  procedure step (variable s : inout state);
end shapes;

package body shapes is
  function inc (x : integer) return integer is
    variable r : integer := 0;
  begin
    for i in 1 to 3 loop
      r := r + i;
    end loop;
    if x > 10 then
      return x;
    elsif x < 0 then
      return 0;
    else
      return x + r;
    end if;
  end inc;

  function "+" (a, b : point) return point is
  begin
    return (a.x + b.x, a.y + b.y);
  end "+";

  procedure step (variable s : inout state) is
  begin
    case s is
      when idle => s := busy;
      when busy => s := done;
      when others => null;
    end case;
  end step;
end shapes;
)";

TEST_F(ObjectRoundTripTest, PackagesWithTypesConstantsAndSubprograms) {
    expect_round_trip(package_source);
}

// Mutated copies of an object file, read as the elaborator reads them
// (declarations, then the code section), end in a diagnostic of the reader
// or in a successful read.
TEST_F(ObjectRoundTripTest, BrokenObjectFilesEndInAReaderDiagnostic) {
    ASSERT_TRUE(analyze(package_source)) << output();
    std::string valid;
    {
        std::FILE* f = std::fopen("t.an", "rb");
        valid = rest_of_file(f);
        std::fclose(f);
    }
    ReturningHost host;
    // Installed after the analysis, so that only the reads below run with the throwing abort.
    context_.core.host = &host;
    use_standard();
    // A fixed seed repeats the same mutations, so the run number in a failure message is enough to
    // find the case again.
    std::mt19937 random(5);
    // Gives 0 to n - 1. The argument must be at least 1, since 0 would wrap around to the largest
    // size.
    auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    int rejected = 0;
    for (int run = 0; run < 400; ++run) {
        std::string data = valid;
        // Each kind of damage gets 100 of the 400 runs, and all four leave the first 7 bytes
        // alone. Truncation keeps between 7 and size - 1 bytes, so at least one is lost.
        switch (run % 4) {
        case 0: data.resize(7 + below(data.size() - 7)); break;
        case 1:
            // Two flips may hit the same bit and cancel out, but with three at least one bit
            // always differs.
            for (int i = 0; i < 3; ++i) data[7 + below(data.size() - 7)] ^= 1 << below(8);
            break;
        case 2: {
            // The highest start is size - 5, so all four bytes fit. They are stored lowest first:
            // 70000 becomes 70 11 01 00 in hex. The start need not line up with a stored value.
            std::size_t at = 7 + below(data.size() - 11);
            const std::int32_t values[] = {0x7FFFFFFF, -1, 70000, 1 << 24, 3, 0};
            std::int32_t v = values[below(6)];
            for (int k = 0; k < 4; ++k) data[at + k] = static_cast<char>(v >> (8 * k));
            break;
        }
        // The start is at most size - 2, and erase cuts a count that runs past the end down to
        // what is left.
        default: data.erase(7 + below(data.size() - 8), 1 + below(40)); break;
        }
        std::FILE* f = std::fopen("m.an", "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        std::string source_path;
        host.last_error.clear();
        std::FILE* file = open_object("m.an", source_path);
        if (!file) {
            ++rejected;
            continue;
        }
        // Remembered before the read, so that the handler knows how far to unwind the scopes;
        // otherwise each rejected run would leave scopes open for the next.
        scope_frame* open = scopes().open_top;
        try {
            // Declared inside the try block so that its destructor runs before the handler and
            // before the file is closed.
            CurrentObjectFile current(file);
            load_object();
            code_unit* units = nullptr;
            read_units(&units);
        } catch (const ReadFailed& e) {
            while (scopes().open_top != open) pop_scope();  // the read's own scope
            ++rejected;
            std::string message = e.what();
            // A match at position 0 means the message starts with the text. The internal error is
            // accepted with and without a space before its colon.
            bool known = message.rfind("C0179 : Invalid object file", 0) == 0 ||
                         message.rfind("C0190 : Error reading object file", 0) == 0 ||
                         message.rfind("C0034 : Internal error", 0) == 0 ||
                         message.rfind("C0034: Internal error", 0) == 0;
            EXPECT_TRUE(known) << "run " << run << ": " << message;
        }
        std::fclose(file);
    }
    // One kind of damage accounts for at most 100 runs, so passing needs rejections from at least
    // two kinds.
    EXPECT_GT(rejected, 100);
}

// The procedure tick belongs to the architecture, not to a package body. Its code must therefore
// come with the architecture's statements, as a subprogram unit of its own would reach the failing
// default in rewritten_section.
TEST_F(ObjectRoundTripTest, EntitiesArchitecturesAndTheirStatements) {
    expect_round_trip(R"(use work.all;
entity counter is
  generic (width : integer := 8);
  port (clk, reset : in bit; q : out bit_vector(7 downto 0); done : out bit);
begin
  assert width > 0 report "width" severity failure;
end counter;

architecture rtl of counter is
  signal count : integer := 0;
  signal t : bit;
  procedure tick (signal c : inout integer) is
  begin
    c <= c + 1;
  end tick;
begin
  t <= clk when reset = '0' else '0';
  with reset select
    done <= '1' when '1', '0' when others;
  assert count >= 0;
  process (clk)
    variable n : integer := 0;
  begin
    if clk = '1' then
      n := n + 1;
      count <= n after 1 ns, n + 1 after 2 ns;
      report "tick" severity note;
    end if;
  end process;
  p2 : process
  begin
    wait until clk = '1' for 10 ns;
    while count < 3 loop
      exit when reset = '1';
      next;
    end loop;
    tick(count);
    wait on clk;
  end process p2;
end rtl;
)");
}

}  // namespace
}  // namespace tarn
