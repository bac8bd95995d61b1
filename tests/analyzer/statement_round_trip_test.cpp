// The statement records tarnc writes read back through the object-file and
// code-stream readers: the source is analyzed in-process into an object
// file, a second analyzer reads that file's declarations and code section,
// and the statements read must be the ones written, with their lines.
#include <fstream>
#include <string>
#include <vector>

#include "analyzer/driver/driver.h"
#include "analyzer_fixture.h"
#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/object_file.h"
#include "core/object_reader.h"

namespace tarn::testing {
namespace {

// The opcodes and lines of a statement list, bodies and branches nested in
// brackets: "16@8[2@8 1@8]". A list read back starts with an empty head.
class Skeleton {
public:
    std::string of(const stmt_record* head) {
        list(head);
        return out_;
    }

private:
    std::string out_;

    void list(const stmt_record* head) {
        const stmt_record* s = head ? head->next : nullptr;
        for (bool first = true; s; s = s->next, first = false) {
            if (!first) out_ += ' ';
            statement(s);
        }
    }

    void body(const stmt_record* s) {
        out_ += '[';
        list(s);
        out_ += ']';
    }

    void statement(const stmt_record* s) {
        out_ += std::to_string(s->opcode) + "@" + std::to_string(s->line);
        switch (s->opcode) {
        case op_process: body(s->as<process_operands>()->body); break;
        case op_loop: body(s->as<loop_operands>()->body); break;
        case op_if:
            for (const if_branch* b = s->as<if_branch>(); b; b = b->next) body(b->statements);
            break;
        default: break;
        }
    }
};

class StatementRoundTrip : public AnalyzerTest {
protected:
    // Analyzes `text` as t.vhd into t.an with tarnc's own run.
    void analyze(const std::string& text) {
        std::ofstream("t.vhd") << text;
        char program[] = "tarnc";
        char source[] = "t.vhd";
        char* argv[] = {program, source, nullptr};
        ASSERT_EQ(tarnc_main(2, argv), 0);
    }

    // The code units of t.an, newest first, read by this analyzer after its
    // own start-up (which builds STANDARD and TEXTIO for the MARK records).
    std::vector<code_unit*> read_back() {
        context_.files.source = make_source("");
        context_.diagnostics.out = stdout;  // a fatal read error ends the run: show it
        init_compile();
        context_.files.source = nullptr;
        std::string source_path;
        std::FILE* object = open_object("t.an", source_path);
        EXPECT_NE(object, nullptr);
        std::vector<code_unit*> units;
        if (!object) return units;
        {
            CurrentObjectFile current(object);
            OriginMappingOff local_origins;
            use_standard();
            load_object();
            context_.core.reader.object_name = get_name_id("t");
            code_unit* first = nullptr;
            read_units(&first);
            for (code_unit* u = first; u; u = u->next) units.push_back(u);
            EXPECT_EQ(std::fgetc(object), EOF) << "bytes after the code section";
        }
        std::fclose(object);
        return units;
    }

    InTempDir dir_;
};

TEST_F(StatementRoundTrip, EveryStatementRecordReadsBackWithItsLine) {
    analyze(
        "entity e is\n"  // 1
        "  port (p : in bit; q : out bit);\n"
        "end e;\n"
        "architecture a of e is\n"
        "  signal s, t : bit;\n"  // 5
        "  type ip is access integer;\n"
        "  signal sp : ip;\n"
        "begin\n"
        "  s <= p, '0' after 2 ns when t = '1' else unaffected;\n"
        "  postponed assert s = t report \"d\" severity note;\n"  // 10
        "  deallocate(sp);\n"
        "  process (s)\n"
        "    variable n : integer;\n"
        "    variable x : ip;\n"
        "  begin\n"  // 15
        "    x := new integer'(integer(real(n)));\n"
        "    deallocate(x);\n"
        "    q <= transport s after 1 ns;\n"
        "    report \"r\";\n"
        "    l : for i in 1 to 2 loop\n"  // 20
        "      next l when i = 1;\n"
        "      exit;\n"
        "      while n < 3 loop n := n + 1; end loop;\n"
        "    end loop;\n"
        "    if s = '1' then null; elsif t = '1' then ; else q <= '1'; end if;\n"  // 25
        "  end process;\n"
        "  process begin wait on s until s = t for 1 ns; end process;\n"
        "end a;\n");
    std::vector<code_unit*> units = read_back();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1]->node->kind, kind_entity);
    EXPECT_EQ(Skeleton().of(units[1]->statements), "");
    ASSERT_EQ(units[0]->node->kind, kind_architecture);
    EXPECT_EQ(Skeleton().of(units[0]->statements),
              "23@9 16@10[2@10] 16@11[7@11] "
              "16@15[6@16 7@17 4@18 3@19 17@20[11@21 12@22 17@23[6@23]] "
              "8@25[14@25][14@25][4@25]] "
              "16@27[1@27]");

    // Operands survive the trip: the sensitivity list of the concurrent
    // call and the waveform of the conditional assignment.
    const stmt_record* assignment_record = units[0]->statements->next;
    const stmt_record* call_process = assignment_record->next->next;
    const item_cell* sensitivity = call_process->as<process_operands>()->sensitivity;
    ASSERT_NE(sensitivity, nullptr);
    EXPECT_EQ(get_name(sensitivity->node->name), std::string("sp"));
    EXPECT_EQ(sensitivity->next, nullptr);
    const auto* assignment = assignment_record->as<conditional_assignment_operands>();
    ASSERT_NE(assignment->waveforms, nullptr);
    ASSERT_NE(assignment->waveforms->waveform, nullptr);
    EXPECT_NE(assignment->waveforms->waveform->next, nullptr);  // p, '0' after 2 ns
    ASSERT_NE(assignment->waveforms->next, nullptr);
    EXPECT_EQ(assignment->waveforms->next->waveform, nullptr);  // unaffected
    EXPECT_EQ(get_name(assignment->target->name), std::string("s"));
}

}  // namespace
}  // namespace tarn::testing
