// Mutated Tcl arguments and mutated setup and stimulus files: every command
// ends in a result or a Tcl error and every file in the readers' messages,
// never in a crash, a hang or a broken event queue (the run's length:
// fuzz_budget.h).
#include <gtest/gtest.h>
#include <tcl.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_budget.h"
#include "kernel/commands/signal_api.h"
#include "kernel/commands/tcl_commands.h"
#include "kernel/scheduler/event_queue.h"
#include "kernel_scope.h"
#include "temp_dir.h"

namespace {

// ---- Tcl arguments

const char* const kCommands[] = {"simfor",
                                 "get_time",
                                 "insert_refresh_handler",
                                 "vec_str",
                                 "vec_int",
                                 "vec_uint",
                                 "str_vec",
                                 "uint_vec",
                                 "int_vec",
                                 "lookup_signal",
                                 "destroy_callback",
                                 "stop_sim",
                                 "ls",
                                 "lsblock",
                                 "dcd",
                                 "dpwd",
                                 "value",
                                 "subvalue",
                                 "schedule",
                                 "addtrace",
                                 "rmtrace",
                                 "addwatch",
                                 "rmwatch",
                                 "signal_name_set",
                                 "signal_name_get",
                                 "signal_name",
                                 "signal_value",
                                 "signal_subvalue",
                                 "signal_schedule",
                                 "signal_watch",
                                 "signal_trace",
                                 "signal_unwatch",
                                 "signal_untrace",
                                 "signal_event_callback",
                                 "signal",
                                 "sig"};

// Argument texts at the limits of the conversions, names, handles,
// durations and value texts.
const char* const kWords[] = {"0",
                              "1",
                              "-1",
                              "3",
                              "8",
                              "32",
                              "40",
                              "64",
                              "1048576",
                              "1048577",
                              "2147483647",
                              "2147483648",
                              "-2147483648",
                              "-2147483649",
                              "4294967295",
                              "4294967296",
                              "9223372036854775807",
                              "9223372036854775808",
                              "-9223372036854775808",
                              "18446744073709551615",
                              "18446744073709551616",
                              "0x7fffffff",
                              "0xffffffff",
                              "1e400",
                              "",
                              " ",
                              "abc",
                              "-",
                              "--5ns",
                              "-5ns",
                              "-0ns",
                              "- 5ns",
                              "5ns",
                              "1500ps",
                              "1e30hr",
                              "0.3 ns",
                              "5 xs",
                              "-5 xs",
                              "NULL",
                              "_0_interface_t_p",
                              "_deadbeef_interface_t_p",
                              "_1_callback_t_p",
                              "_interface_t_p",
                              "top",
                              "top.b",
                              "top.v",
                              "top.n",
                              "top.iv",
                              "top.r",
                              "top.u1.x",
                              "top.u1.big",
                              "top.v.hex",
                              "/top/u1",
                              "u1/sub",
                              "..",
                              "/",
                              ".",
                              "{0 1 1}",
                              "'1' '0' 'Z'",
                              "0,1,1,1 1 1 1 0",
                              "{",
                              "}",
                              "\\",
                              "[",
                              "\"",
                              "-this",
                              "-name",
                              "-args",
                              "configure",
                              "cget",
                              "co",
                              "value",
                              "subvalue",
                              "schedule",
                              "expr 1",
                              "x"};

// Picks one of eight cases: three change the word and the other five return it as it is, so many
// arguments reach a command well formed and get past its first checks. The word is taken by value,
// so the caller's list is never changed.
std::string mutate_word(std::string w, FuzzBudget& b) {
    switch (b.pick(8)) {
    case 0:  // a long repetition
        if (!w.empty()) {
            std::string out;
            // The repeat count shrinks with the word's length: for a 3-character word pick(1001)
            // gives 0 to 1000, so at most 1001 copies or 3003 characters. The + 1 inside keeps the
            // range above zero when a word is longer than 3000 characters and the division gives
            // 0.
            const size_t n = 1 + b.pick(3000 / w.size() + 1);
            for (size_t i = 0; i < n; ++i) out += w;
            return out;
        }
        // An empty word would divide by zero above and has nothing to repeat, so it becomes a run
        // of one decimal digit, up to 2999 long and possibly still empty.
        return std::string(b.pick(3000), char('0' + b.pick(10)));
    case 1:  // any byte
        // The new byte is 1 to 255: a NUL is left out, but bytes that are not valid UTF-8 do
        // occur.
        if (!w.empty()) w[b.pick(w.size())] = char(1 + b.pick(255));
        return w;
    case 2:  // two words joined
        // No separator goes between the two: "-5ns" and "abc" become "-5nsabc", a number with an
        // unknown unit.
        return w + kWords[b.pick(std::size(kWords))];
    default: return w;
    }
}

// Evaluates lookup_signal and returns the interpreter's result as a std::string. The copy is
// needed because the next evaluation replaces the result. The name goes into the script unquoted,
// so it must be a single plain Tcl word. On a failed lookup the test is marked as failed and the
// error text is returned in place of a handle.
std::string handle_of(Tcl_Interp* interp, const char* name) {
    std::string script = std::string("lookup_signal ") + name;
    EXPECT_EQ(Tcl_Eval(interp, script.c_str()), TCL_OK);
    return Tcl_GetStringResult(interp);
}

// Each round builds one command of a random name and up to four words, evaluates it and checks the
// event queue. The design, the interpreter and the word list live through all rounds, so a command
// also meets the state that earlier ones left behind.
TEST(CommandFuzz, MutatedTclArgumentsEndInAResultOrATclError) {
    RunningDesign d("tcl_design.vx");
    ASSERT_EQ(kernel().state, STATE_READY);
    // Tcl wants this call before the first interpreter is created, as it sets up the library's
    // encodings.
    Tcl_FindExecutable(nullptr);
    Tcl_Interp* interp = Tcl_CreateInterp();
    ASSERT_EQ(init_sim_commands(interp), 0);
    std::vector<std::string> words(std::begin(kWords), std::end(kWords));
    // Real handles contain run-time addresses and cannot stand in the fixed table, so they are
    // looked up in the loaded design and added to the words.
    for (const char* name : {"top.clk", "top.v", "top.iv", "top.r", "top.u1.big", "top.v(3)"})
        words.push_back(handle_of(interp, name));
    // Gives the last entry of the command list, sig, something to stand for: words.back() is the
    // handle just looked up for top.v(3).
    ASSERT_EQ(Tcl_Eval(interp, ("signal sig -this " + words.back()).c_str()), TCL_OK);

    FuzzBudget budget(4000, 20261217);
    while (budget.next()) {
        std::vector<Tcl_Obj*> objv;
        objv.push_back(Tcl_NewStringObj(kCommands[budget.pick(std::size(kCommands))], -1));
        // Zero to four arguments, whatever the command expects, so missing and surplus ones are
        // both tried.
        const size_t count = budget.pick(5);
        for (size_t i = 0; i < count; ++i) {
            const std::string w = mutate_word(words[budget.pick(words.size())], budget);
            objv.push_back(Tcl_NewStringObj(w.data(), static_cast<int>(w.size())));
        }
        // New objects have a reference count of zero. The test holds its own reference across the
        // call, or a command that takes and drops one would free an object still in objv.
        for (Tcl_Obj* o : objv) Tcl_IncrRefCount(o);
        std::string command;
        // Text for the failure messages. Each word is cut to 60 bytes because a mutated one can
        // have thousands.
        for (Tcl_Obj* o : objv) command += std::string(Tcl_GetString(o)).substr(0, 60) + " ";
        // Starts as a permitted code, so a FatalError thrown by the command itself is reported
        // once, by the handler below, and not again by the check of the code.
        int code = TCL_ERROR;
        try {
            // Passes the words as finished objects, without parsing a script: "{" or "[" reaches
            // the command as an argument and not as a Tcl syntax error.
            code = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), 0);
            // Checked after every single command, so damage to the queue is reported with the
            // command that did it.
            check_event_list();
            check_time_index();
        } catch (const FatalError& e) {
            // Covers the command and both checks. The failure is recorded and the loop goes on, so
            // one run can report several commands.
            ADD_FAILURE() << "iteration " << budget.iteration() << ": " << command << "\n"
                          << e.what();
        }
        // Reached after a FatalError as well, since the handler falls through to here, so the
        // references are dropped on both paths.
        for (Tcl_Obj* o : objv) Tcl_DecrRefCount(o);
        // Tcl has further codes, such as TCL_RETURN and TCL_BREAK; a command that lets one of them
        // out fails here.
        EXPECT_TRUE(code == TCL_OK || code == TCL_ERROR)
            << "iteration " << budget.iteration() << ": " << command;
        // New handles (callbacks, signals) become arguments of later commands.
        const std::string result = Tcl_GetStringResult(interp);
        // A leading underscore is taken as the sign of a handle. Words are not removed again, so a
        // later command can also be given a handle whose object is already destroyed. The limit of
        // 200 keeps handles from crowding out the fixed words.
        if (!result.empty() && result[0] == '_' && words.size() < 200) words.push_back(result);
        // The captured output is not examined in this test; emptying it each round keeps it from
        // growing over the whole run.
        test_front_end().output.clear();
    }
    // The callbacks and handlers made go with the design.
    for (const std::string& w : words)
        if (w.size() > 13 && w.compare(w.size() - 13, 13, "_callback_t_p") == 0)
            Tcl_Eval(interp, ("destroy_callback " + w).c_str());
    // This list belongs to the kernel and not to the interpreter, so it is emptied by hand before
    // the interpreter goes. In the loop above, 13 is the length of "_callback_t_p", and the size
    // must exceed it so that some text stands before the suffix.
    kernel().api.refresh_handlers.clear();
    Tcl_DeleteInterp(interp);
}

// ---- setup and stimulus files

const char* const kSetupLines[] = {"100ns step",
                                   "2us view",
                                   "5ns Step",
                                   "# a comment",
                                   "~dump d.vcd",
                                   "~traceall",
                                   "~x",
                                   "top.b watch",
                                   "top.w TRACE",
                                   "top.v trace",
                                   "top.nosuch watch",
                                   "top.b",
                                   "top.b b.stim",
                                   "top.n n.stim",
                                   "top.f f.stim",
                                   "top.w w.stim",
                                   "top.v w.stim",
                                   "top.iv n.stim",
                                   "top.r r.stim",
                                   "top.t t.stim",
                                   "top.w.hex b.stim",
                                   "top.v.hex b.stim",
                                   "top.w(3) b.stim",
                                   "top.v(7) b.stim",
                                   "top.u1.x b.stim",
                                   "top.u1.big w.stim",
                                   "top.clk b.stim",
                                   "top.b missing.stim",
                                   "top.b .",
                                   "top"};

// Well-formed lines beside ones at the limits: -2147483648 and 4294967295 are the ends of the
// signed and unsigned 32-bit ranges, and 1e30hr is far beyond a 64-bit count of femtoseconds.
const char* const kStimulusLines[] = {
    "0ns + 20ns x 1", "10ns+20nsx0",  "5ns 165",      "15ns -3",
    "20ns",           "; a comment",  "   ",          "1e3ps 2",
    "0ns+0nsx0",      "5 xs 1",       "3 + 10ns y 1", "1099511627775ns 1099511627775",
    "7 -2147483648",  "8 4294967295", "9 1.5e40",     "-5ns 1",
    "1e30hr 1",       "0ns+1fsx1"};

// Lines of the seeds, mutated line by line and byte by byte.
std::string mutate_file(const char* const* seeds, size_t count, FuzzBudget& b) {
    std::vector<std::string> lines;
    // One to eight lines, drawn with repetition, so the same line can occur more than once in a
    // file.
    for (size_t n = 1 + b.pick(8); n > 0; --n) lines.push_back(seeds[b.pick(count)]);
    // Up to three changes. Each draws its line anew, so they can pile up on one line or hit a line
    // added by case 4.
    for (size_t n = b.pick(4); n > 0; --n) {
        std::string& line = lines[b.pick(lines.size())];
        switch (b.pick(6)) {
        // Inserts 1 to 3000 copies of one character. The + 1 on the size lets the place be the
        // very end and keeps the range above zero for an empty line.
        case 0: line.insert(b.pick(line.size() + 1), b.pick(3000) + 1, " ;x+0"[b.pick(5)]); break;
        case 1:
            // Any byte at all, unlike in mutate_word: a NUL stays inside the text, and a line feed
            // splits the line in two.
            if (!line.empty()) line[b.pick(line.size())] = char(b.pick(256));
            break;
        // The literal has nine characters, and index 9 is its closing NUL, so two of the ten picks
        // insert a NUL.
        case 2: line.insert(b.pick(line.size() + 1), 1, "\0\r\t+x;-.("[b.pick(10)]); break;
        // Cuts the line to a length from zero up to its present one; it never grows here.
        case 3: line.resize(b.pick(line.size() + 1)); break;
        // The push can move the vector's strings, so `line` must not be used after it in this
        // case.
        case 4: lines.push_back(seeds[b.pick(count)]); break;
        default: line = std::string(b.pick(2) ? ";" : "") + line; break;
        }
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // There is at least one line and each adds a line feed, so the text is never empty and
    // pop_back has a character to take.
    if (b.pick(4) == 0) text.pop_back();  // no line end at the end
    return text;
}

// A line of the output that is no error, or one of the readers' messages
// (S0005 and S0020 to S0027) or the time reader's.
bool reader_message(const std::string& line) {
    // Ordinary output passes unseen. A line shorter than six characters compares as different and
    // passes too.
    if (line.compare(0, 6, "Error ") != 0) return true;
    if (line == "Error Unknown unit.") return true;
    const std::string code = line.substr(6, 8);
    // "S0023 : " passes because its fifth character is '3'; "S0028 : " fails because '8' is above
    // '7'. The closing full stop is required too, so a message that was cut off is noticed.
    return (code == "S0005 : " || (code.compare(0, 4, "S002") == 0 && code[4] <= '7' &&
                                   code.compare(5, 3, " : ") == 0)) &&
           line.back() == '.';
}

// Each round writes new files, starts one of two designs with them, runs a few time steps and then
// judges every line of the output.
TEST(CommandFuzz, MutatedSetupAndStimulusFilesEndInTheReadersMessages) {
    TempDir dir;
    FuzzBudget budget(250, 20261218);
    while (budget.next()) {
        // All six files are written in every round, whether or not the setup names them.
        // missing.stim is never written, so the setup line that names it meets an absent file.
        for (const char* stim : {"b.stim", "n.stim", "f.stim", "w.stim", "r.stim", "t.stim"})
            dir.write(stim, mutate_file(kStimulusLines, std::size(kStimulusLines), budget));
        const std::string setup =
            dir.write("s.env", mutate_file(kSetupLines, std::size(kSetupLines), budget));
        const char* design = budget.pick(2) ? "tcl_design.vx" : "stimulus_design.vx";
        try {
            // Built inside the try block, so a FatalError raised while the design starts with the
            // setup file is caught as well.
            RunningDesign d(design, setup.c_str());
            // The first few times of the queue are applied.
            for (int step = 0; step < 4 && event_queue().head; ++step) {
                const sim_time next = event_queue().head->time;
                // An event at the end of time is no step to run to, so the loop ends there.
                if (next == kEndOfTime) break;
                // run_for takes a duration and not a time: with now at 5 and the next event at 20
                // it is given 15. The times are unsigned, so without the comparison an event not
                // later than now could wrap to a huge duration.
                run_for(next > sim_now() ? next - sim_now() : 0);
            }
            // Runs while the design is still alive, because `d` is destroyed at the end of the try
            // block.
            check_event_list();
            check_time_index();
        } catch (const FatalError& e) {
            ADD_FAILURE() << "iteration " << budget.iteration() << " (" << design
                          << "): " << e.what();
        }
        // Read after the design is gone, so whatever it prints while being torn down is judged
        // too.
        std::istringstream out(test_front_end().output);
        for (std::string line; std::getline(out, line);)
            EXPECT_TRUE(reader_message(line)) << "iteration " << budget.iteration() << ": " << line;
    }
}

}  // namespace
