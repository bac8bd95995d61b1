"""The simulators' Tcl commands under orvtcl: usage texts, navigation,
values and scheduling, vector conversions, handles, event callbacks, the
signal object, refresh handlers, setup and stimulus files."""
import os
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "vxbuild"))
import vxbuild  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "kernel", "fixtures")
RUN = ["orvtcl", "-q", "D.vx"]


def design(**more):
    """The two-level design fixture, with further files."""
    return {"D.vx": lambda: vxbuild.load_description(os.path.join(FIXTURES, "tcl_design.py")).build(), **more}


def empty():
    return {"D.vx": lambda: vxbuild.Vx(header="empty").build()}


def tcl(*commands):
    return "".join(c + "\n" for c in commands)


# Every procedural command: its word count (the command word included) and
# its usage text.
COMMANDS = [
    ("simfor", 2, "simfor duration "),
    ("get_time", 1, "get_time "),
    ("insert_refresh_handler", 2, "insert_refresh_handler command "),
    ("vec_str", 2, "vec_str vector "),
    ("vec_int", 2, "vec_int vector "),
    ("vec_uint", 2, "vec_uint vector "),
    ("str_vec", 2, "str_vec str "),
    ("uint_vec", 3, "uint_vec str len "),
    ("int_vec", 3, "int_vec str len "),
    ("lookup_signal", 2, "lookup_signal name "),
    ("destroy_callback", 2, "destroy_callback cb "),
    ("stop_sim", 1, "stop_sim "),
    ("ls", 1, "ls "),
    ("lsblock", 1, "lsblock "),
    ("dcd", 2, "dcd dir "),
    ("dpwd", 1, "dpwd "),
    ("value", 2, "value name "),
    ("subvalue", 3, "subvalue name no "),
    ("schedule", 3, "schedule name value "),
    ("addtrace", 2, "addtrace name "),
    ("rmtrace", 2, "rmtrace name "),
    ("addwatch", 2, "addwatch name "),
    ("rmwatch", 2, "rmwatch name "),
    ("signal_name_set", 3, "signal_name_set { interface_t * } { char * } "),
    ("signal_name_get", 2, "signal_name_get { interface_t * } "),
    ("signal_name", 2, "signal_name { interface_t * } "),
    ("signal_value", 2, "signal_value { interface_t * } "),
    ("signal_subvalue", 3, "signal_subvalue { interface_t * } no "),
    ("signal_schedule", 3, "signal_schedule { interface_t * } value "),
    ("signal_watch", 2, "signal_watch { interface_t * } "),
    ("signal_trace", 2, "signal_trace { interface_t * } "),
    ("signal_unwatch", 2, "signal_unwatch { interface_t * } "),
    ("signal_untrace", 2, "signal_untrace { interface_t * } "),
    ("signal_event_callback", 3, "signal_event_callback { interface_t * } cmd "),
]

# Commands that take a handle, with a correct second argument where one is needed.
HANDLE_COMMANDS = [(name, words) for name, words, _ in COMMANDS if name.startswith("signal_")] + \
    [("destroy_callback", 2)]


def wrong_counts():
    """Each command one word short and one word over."""
    script, out = [], []
    for name, words, usage in COMMANDS:
        for count in (words - 2, words):
            if count < 0:
                continue
            script.append("puts [list [catch {%s%s} m] $m]" % (name, " x" * count))
            out.append("1 {Wrong # args. %s}\n" % usage)
    return "".join(c + "\n" for c in script), "".join(out)


def type_errors(handle):
    """Each handle command given a handle text: `handle` itself when it holds
    no "{}", else `handle` with the type that the command expects."""
    script, out = [], []
    for name, words in HANDLE_COMMANDS:
        expected = "_callback_t_p" if name == "destroy_callback" else "_interface_t_p"
        text = handle.replace("{}", expected)
        script.append("puts [catch {%s %s%s} m]$m" % (name, text, " 1" * (words - 2)))
        out.append("1Type error in argument 1 of %s. Expected %s, received %s\n" % (name, expected, text))
    return "".join(c + "\n" for c in script), "".join(out)


WRONG_IN, WRONG_OUT = wrong_counts()
GARBAGE_IN, GARBAGE_OUT = type_errors("foo")
DEAD_IN, DEAD_OUT = type_errors("_1234{}")
HUGE_IN, HUGE_OUT = type_errors("_123456789abcdef0123{}")

SETUP = """100ns step
2us view
5ns Step
# a comment
~dump dumpfile
~anything
top.clk watch
top.v TRACE
top.nosuch watch
top.b
top.b b.stim
top.n n.stim
top.v v.stim
top.iv iv.stim
top.u1.x missing.stim
top.u1.x x.stim
top.u1.sub.a a.stim
"""
STIMULI = {
    "s.env": SETUP,
    "b.stim": "; 1 at 0, 20, 40 ns; 0 at 10, 30, 50 ns\n0ns + 20ns x 1\n10ns+20nsx0\n",
    "n.stim": "5ns 7\n15ns -3\n20ns\n",
    "v.stim": "5ns 165\n   \n10ns 256\n",
    "x.stim": "1ns + 10ns 1\n2ns 2\n",
    "a.stim": "0ns+0nsx0\n",
    "iv.stim": "1ns 1\n",
}
SETUP_ERRORS = ("Error S0023 : Unknown command in setup file.\n"
                "Error S0024 : Invalid selected name.\n"
                "Error S0025 : Missing trace file name.\n"
                "Error S0021 : Missing signal value in trace file.\n"
                "Error S0022 : Invalid value for a bit type in trace file.\n"
                "Error S0026 : Only vectors of bit type can use a vector trace file.\n"
                "Error S0005 : Could not open trace file.\n"
                "Error S0022 : Invalid value for a bit type in trace file.\n")

CASES = [
    Case("every command checks its word count", run=RUN, files=design(), stdin=WRONG_IN, stdout=WRONG_OUT),
    Case("garbage handles are type errors", run=RUN, files=design(), stdin=GARBAGE_IN, stdout=GARBAGE_OUT),
    Case("handles of no live object are type errors", run=RUN, files=design(), stdin=DEAD_IN, stdout=DEAD_OUT),
    Case("handles too long for an address are type errors", run=RUN, files=design(), stdin=HUGE_IN,
         stdout=HUGE_OUT),
    Case("a handle of the wrong kind names its type", run=RUN, files=design(),
         stdin=tcl("set h [lookup_signal top.clk]", "set cb [signal_event_callback $h {expr 1}]",
                   "catch {signal_value $cb} m", "puts $m", "catch {destroy_callback $h} m", "puts $m"),
         stdout="Type error in argument 1 of signal_value. Expected _interface_t_p, received _callback_t_p\n"
                "Type error in argument 1 of destroy_callback. Expected _callback_t_p, received _interface_t_p\n"),
    Case("equivalent handle types are accepted", run=RUN, files=design(),
         stdin=tcl("set h [lookup_signal top.n]", "regsub {_interface_t_p$} $h _interface_s_p s",
                   "regsub {_interface_t_p$} $h _struct_interface_s_p t", "puts [signal_value $s]",
                   "puts [signal_value $t]"),
         stdout="42\n42\n"),
    Case("null handles are interface errors", run=RUN, files=design(),
         stdin=tcl("puts [list [signal_value NULL]]", "puts [list [signal_subvalue NULL 0]]",
                   "signal_schedule NULL 1", "puts [signal_event_callback NULL {expr 1}]", "destroy_callback NULL",
                   "puts [list [signal_name NULL]]"),
         stdout="Error: Null signal descriptor\n{}\nError: Null signal descriptor\n{}\n"
                "Error: Null signal descriptor\nError: Null signal descriptor\nNULL\n"
                "Error: Null callback descriptor\n{}\n"),
    Case("integer arguments are read by Tcl", run=RUN, files=design(),
         stdin=tcl("catch {subvalue top.iv one} m", "puts $m", "catch {int_vec 5 four} m", "puts $m",
                   "catch {uint_vec 5 99999999} m", "puts $m"),
         stdout='expected integer but got "one"\nexpected integer but got "four"\nVector length out of range\n'),

    # Navigation.
    Case("navigation through blocks and vectors", run=RUN, files=design(),
         stdin=tcl("puts [ls]", "puts [lsblock]", "puts [dpwd]", "puts [dcd top]", "puts [ls]", "puts [lsblock]",
                   "puts [dcd u1/sub]", "puts [ls]", "puts [dcd ..]", "puts [dcd ../..]", "puts [dcd ..]",
                   "puts [dcd /top/./v]", "puts [ls]", "puts [dcd /TOP/U1/]"),
         stdout="top/\ntop/\n/\n/top\nu1/\nr\niv+\nn\nv+\nb\nclk\nu1/\n/top/u1/sub\na\n/top/u1\n/\n/\n"
                "/top/v\nhex\nv(0)\nv(1)\nv(2)\nv(3)\nv(4)\nv(5)\nv(6)\nv(7)\n/top/u1\n"),
    Case("bad paths leave the current block", run=RUN, files=design(),
         stdin=tcl("dcd top/u1", "puts [dcd ../nosuch]", "puts [dpwd]", "puts [dcd x]", "puts [dcd sub/a/b]",
                   "puts [dpwd]", "puts [dcd ..]"),
         stdout="invalid path (at nosuch)\n/top/u1\nx is not a block or array\na is not a block or array\n"
                "/top/u1\n/top\n"),
    Case("names relative to the current block, then from the top", run=RUN, files=design(),
         stdin=tcl("dcd /top", "puts [value u1/x]", "puts [value U1/SUB/A]", "puts [value top.u1.sub.a]",
                   "puts [value clk]", "puts [value u1.x]"),
         stdout="'0'\n'1'\n'1'\n'0'\nu1.x not found\n"),
    Case("a long name that finds nothing", run=RUN, files=design(),
         stdin=tcl("set n top.[string repeat x 3000]", "puts [expr {[value $n] eq \"$n not found\"}]",
                   "schedule $n 1"),
         stdout="1\nError: top." + "x" * 3000 + " not found\n"),

    # Values and scheduling.
    Case("values and sub-values of every shape", run=RUN, files=design(),
         stdin=tcl("puts [value top.clk]", "puts [value top.v]", "puts [value top.n]", "puts [value top.iv]",
                   "puts [value top.r]", "puts [subvalue top.r 0]", "puts [subvalue top.r 1]",
                   "puts [subvalue top.iv 2]", "puts [subvalue top.v 7]", "puts [list [subvalue top.v 8]]",
                   "puts [list [subvalue top.v -1]]", "puts [value top.nosuch]", "puts [subvalue top.nosuch 0]"),
         stdout="'0'\n'1' '0' '1' '0' '0' '0' '0' '1'\n42\n1 -2 3\n'1' 5\n'1'\n5\n3\n'1'\n{}\n{}\n"
                "top.nosuch not found\ntop.nosuch not found\n"),
    Case("values longer than 8192 characters", run=RUN, files=design(),
         stdin=tcl("set v [value top.u1.big]", "puts [string length $v]", "puts [lindex $v 2999]",
                   "schedule top.u1.big \"[string repeat {0 } 2999]1\"", "simfor 1ns", "puts [vec_uint [value top.u1.big]]",
                   "puts [string length [value top.u1.big]]"),
         stdout="11999\n'0'\n1\n11999\n"),
    Case("scheduled values change at the next run", run=RUN, files=design(),
         stdin=tcl("schedule top.n 7", "schedule top.v {0,1,1,1 1 1 1 0}", "schedule top.iv {4 5 6}",
                   "schedule top.r {0,9}", "puts [value top.n]", "puts [simfor 1ns]", "puts [value top.n]",
                   "puts [value top.v]", "puts [value top.iv]", "puts [value top.r]", "schedule top.nosuch 1",
                   "signal_schedule [lookup_signal top.b] 1", "simfor 1ns", "puts [value top.b]"),
         stdout="42\n1 ns\n7\n'0' '1' '1' '1' '1' '1' '1' '0'\n4 5 6\n'0' 9\n"
                "Error: top.nosuch not found\n'1'\n"),

    # Time.
    Case("a duration without a number runs for no time", run=RUN, files=design(),
         stdin=tcl("puts [simfor abc]", "puts [simfor {}]", "puts [simfor 2ns]"),
         stdout="0 fs\n0 fs\n2 ns\n"),
    Case("times above 2**53 fs keep their last femtosecond", run=RUN, files=empty(),
         stdin=tcl("puts [simfor 100000000000000001]", "puts [get_time]"),
         stdout="100000000000000001 fs\n100000000000000001 fs\n"),

    # Vector texts.
    Case("vector conversions", run=RUN, files=design(),
         stdin=tcl("puts [vec_int {'1' '0' '1' '1'}]", "puts [vec_uint {'1' '0' '1' '1'}]",
                   "puts [vec_uint {'1' 'X'}]", "puts [vec_int {'1'}]", "puts [vec_uint {}]",
                   "puts [int_vec -5 4]", "puts [uint_vec 0x5 3]", "puts [list [uint_vec 5 0]]",
                   "puts [int_vec 010 4]", "puts [vec_str [str_vec 10Z]]", "puts [str_vec 10Z]",
                   "puts [vec_uint [uint_vec 4294967295 40]]", "puts [vec_int [int_vec -1 70]]",
                   "puts [string length [str_vec [string repeat 1 2000]]]",
                   "puts [vec_uint [str_vec 1[string repeat 0 100]]]"),
         stdout="-5\n11\nUNKNOWN\n-1\n0\n'1' '0' '1' '1'\n'1' '0' '1'\n{}\n'1' '0' '0' '0'\n10Z\n"
                "'1' '0' 'Z'\n4294967295\n-1\n7999\n1267650600228229401496703205376\n"),

    # Event callbacks.
    Case("a callback runs at every event until it returns 0", run=RUN, files=design(),
         stdin=tcl("set h [lookup_signal top.clk]", "set n 0",
                   "set cb [signal_event_callback $h {puts \"clk [get_time] [value top.clk]\"; expr {[incr ::n] < 3}}]",
                   "puts [string match _*_callback_t_p $cb]", "puts [simfor 40ns]", "destroy_callback $cb",
                   "puts [simfor 10ns]"),
         stdout="1\nclk 5 ns '1'\nclk 10 ns '0'\nclk 15 ns '1'\n40 ns\n50 ns\n"),
    Case("a destroyed callback runs no more", run=RUN, files=design(),
         stdin=tcl("set cb [signal_event_callback [lookup_signal top.clk] {puts \"clk [get_time]\"; expr 1}]",
                   "puts [simfor 10ns]", "destroy_callback $cb", "puts [simfor 10ns]",
                   "catch {destroy_callback $cb} m", "puts [string match {*received _*_callback_t_p} $m]"),
         stdout="clk 5 ns\nclk 10 ns\n10 ns\n20 ns\n1\n"),
    Case("a callback destroys itself from its own script", run=RUN, files=design(),
         stdin=tcl("set cb [signal_event_callback [lookup_signal top.clk] "
                   "{puts \"once [get_time]\"; destroy_callback $::cb; expr 1}]",
                   "set cb2 [signal_event_callback [lookup_signal top.clk] {puts \"two [get_time]\"; expr 1}]",
                   "puts [simfor 12ns]", "destroy_callback $cb2", "puts [simfor 10ns]"),
         stdout="once 5 ns\ntwo 5 ns\ntwo 10 ns\n12 ns\n22 ns\n"),
    Case("a callback destroys another whose run is queued", run=RUN, files=design(),
         stdin=tcl("set b [signal_event_callback [lookup_signal top.clk] "
                   "{puts \"b [get_time]\"; destroy_callback $::a; expr 1}]",
                   "set a [signal_event_callback [lookup_signal top.clk] {puts \"a [get_time]\"; expr 1}]",
                   "puts [simfor 12ns]"),
         stdout="b 5 ns\nb 10 ns\n12 ns\n"),
    Case("a callback stops the run and an error in its script ends it", run=RUN, files=design(),
         stdin=tcl("set cb [signal_event_callback [lookup_signal top.clk] {stop_sim; puts [simfor 1ns]; expr 1}]",
                   "puts [simfor 100ns]", "destroy_callback $cb", "stop_sim",
                   "signal_event_callback [lookup_signal top.clk] {puts \"err [get_time]\"; error boom}",
                   "puts [simfor 20ns]"),
         stdout="Error: Simulator is busy\n\n5 ns\nError: Simulator is not running\nerr 10 ns\n25 ns\n"),

    # The signal object.
    Case("signal objects and their methods", run=RUN, files=design(),
         stdin=tcl("set h [lookup_signal top.iv]", "puts [expr {[signal -this $h] eq $h}]", "puts [$h value]",
                   "puts [signal sig -this $h extra]", "puts [sig subvalue 1]", "puts [sig name]",
                   "puts [expr {[sig cget -this] eq $h}]", "puts [sig co -name top.w]", "puts [sig cget -name]",
                   "puts [value top.iv]", "sig schedule {7 8 9}", "simfor 1ns", "puts [sig value]",
                   "puts [list [catch {sig} m] $m]", "puts [list [catch {sig c} m] $m]",
                   "puts [list [catch {sig co} m] $m]", "puts [list [catch {sig co -name} m] $m]",
                   "puts [list [catch {sig configure -name a -size 2} m] $m]", "puts [sig cget -name]",
                   "puts [list [catch {sig cg} m] $m]", "puts [list [catch {sig cget -size} m] $m]",
                   "puts [list [catch {sig subvalue} m] $m]"),
         stdout="1\n1 -2 3\nsig\n-2\ntop.iv\n1\ntop.w\ntop.w\ntop.iv not found\n7 8 9\n"
                "1 {signal methods : { cget configure name value subvalue schedule watch trace unwatch untrace "
                "event_callback  }}\n"
                "1 {Invalid Method. Must be { cget configure name value subvalue schedule watch trace unwatch "
                "untrace event_callback }}\n"
                "1 {{ -name  }}\n1 {{ -name  }}\n1 {Invalid configure option. Must be { -name  }}\na\n"
                "1 {{ -this -name  }}\n1 {Invalid cget option. Must be { -this -name  }}\n"
                "1 {Wrong # args. signal_subvalue { interface_t * } no }\n"),
    Case("the signal constructor's errors", run=RUN, files=design(),
         stdin=tcl("set h [lookup_signal top.n]", "puts [list [catch {signal} m] $m]",
                   "puts [list [catch {signal -args} m] $m]", "puts [list [catch {signal name} m] $m]",
                   "puts [list [catch {signal name -that $h} m] $m]", "puts [list [catch {signal -this} m] $m]",
                   "puts [list [catch {signal name -this} m] $m]", "puts [list [catch {signal -this foo} m] $m]",
                   "puts [list [catch {signal puts -this $h} m] $m]", "puts [signal nul -this NULL]",
                   "puts [list [nul name]]"),
         stdout="1 {No constructor available.}\n1 {No constructor available.}\n1 {No constructor available.}\n"
                "1 {No constructor available.}\n1 {wrong # args.}\n1 {wrong # args.}\n"
                "1 {Type error. not a signal object.}\n1 {Object name already exists!}\nnul\n{}\n"),

    # Refresh handlers, watches and traces.
    Case("refresh handlers run newest first after each run", run=RUN, files=design(),
         stdin=tcl("insert_refresh_handler {puts A}", "insert_refresh_handler {puts B; error x}",
                   "puts [simfor 1ns]", "puts [simfor 1ns]"),
         stdout="B\nA\n1 ns\nB\nA\n2 ns\n"),
    Case("watch and trace commands", run=RUN, files=design(),
         stdin=tcl("addwatch top.v", "addtrace top.clk", "rmwatch top.v", "rmtrace top.clk", "addwatch top.nosuch",
                   "addwatch top", "signal_watch [lookup_signal top.n]", "signal_untrace [lookup_signal top.n]",
                   "signal_trace NULL", "puts [simfor 10ns]"),
         stdout="Error: top.nosuch not found\nError: Null signal descriptor\nError: Null signal descriptor\n10 ns\n"),

    # Setup and stimulus files.
    Case("setup and stimulus files", run=["orvtcl", "-q", "D.vx", "s.env"], files=design(**STIMULI),
         stdin=tcl("foreach t {1ns 4ns 5ns 5ns 10ns 10ns 10ns} {",
                   "  puts \"[simfor $t]: b=[value top.b] n=[value top.n] v=[vec_uint [value top.v]] "
                   "x=[value top.u1.x] a=[value top.u1.sub.a]\"",
                   "}"),
         stdout=SETUP_ERRORS + "1 ns: b='1' n=42 v=161 x='0' a='0'\n5 ns: b='1' n=7 v=165 x='0' a='0'\n"
                "10 ns: b='0' n=7 v=0 x='0' a='0'\n15 ns: b='0' n=-3 v=0 x='0' a='0'\n"
                "25 ns: b='1' n=-3 v=0 x='0' a='0'\n35 ns: b='0' n=-3 v=0 x='0' a='0'\n"
                "45 ns: b='1' n=-3 v=0 x='0' a='0'\n"),
    Case("a missing setup file", run=["orvtcl", "-q", "D.vx", "nosuch.env"], files=design(),
         stdin=tcl("puts [get_time]"), stdout="Error S0005 : Could not open startup file.\n0 fs\n"),
    Case("a missing x alone and a compact repeat", run=["orvtcl", "-q", "D.vx", "s.env"],
         files=design(**{"s.env": "top.b b.stim\ntop.u1.x x.stim\n~traceall\n",
                          "b.stim": "0ns+10nsx1\n5ns + 10ns x 0\n", "x.stim": "3 + 10ns y 1\n7ns 0\n"}),
         stdin=tcl("foreach t {1ns 7ns 3ns} {puts \"[simfor $t] [value top.b] [value top.u1.x]\"}"),
         stdout="Error S0020 : Missing x in trace file.\n1 ns '1' '1'\n8 ns '0' '0'\n11 ns '1' '1'\n"),
]
