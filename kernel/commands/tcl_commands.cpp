// The simulators' Tcl commands: thin wrappers around the signal-handle
// interface, registered from one table, and the `signal` object command.
#include "kernel/commands/tcl_commands.h"

#include <tcl.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/commands/signal_api.h"

namespace {

// Turns the words of a Tcl command into calls of the signal interface and hands the answers back
// as Tcl results. init_sim_commands registers each row of kCommands with the row's own address as
// client data; run_command gets the row back, checks the word count and calls the row's body,
// which is why bodies index objv unchecked. Handle arguments pass through node_arg or handle_arg
// before their pointer is used. signal_constructor creates a command per object, and its handler
// signal_object rewrites most method calls into the matching signal_ command, so both forms end in
// the same bodies.
struct SimCommand;
using CommandBody = int (*)(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]);

// A row of the command table. The body receives its row, so commands sharing a body differ by data
// alone: addwatch and rmwatch both run watch_trace_body, with `on` 1 and 0.
struct SimCommand {
    const char* name;
    int words;  // the command word included
    // Becomes the error result when the word count differs; it stays null for the row that checks
    // its own words.
    const char* usage;
    CommandBody body;
    int watch = 0, on = 0;  // the watch and trace commands' flags
};

// Longest vector the conversions make.
constexpr int kMaxVectorLength = 1 << 20;

// The length -1 makes Tcl copy the text up to its terminator. The copy matters because the
// interface reuses its result buffer on a later call, while the Tcl result may live on.
int set_text(Tcl_Interp* interp, const char* text, int code = TCL_OK) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return code;
}

int set_text(Tcl_Interp* interp, const std::string& text, int code = TCL_OK) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
    return code;
}

// The text belongs to the Tcl object and lasts only while that object and its string form do. The
// index is not checked here: the caller must know that objv has word i.
const char* arg(Tcl_Obj* const objv[], int i) { return Tcl_GetString(objv[i]); }

// A handle argument of the expected type naming a live object; otherwise
// the command's type error.
bool handle_arg(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* obj, const char* type,
                void** out) {
    std::string rejected;
    // On failure `rejected` holds the part of the text that did not fit, and the message below
    // quotes it. The message names argument 1, so callers pass objv[1] here.
    if (get_handle_pointer(Tcl_GetString(obj), type, out, &rejected)) return true;
    set_text(interp, std::string("Type error in argument 1 of ") + c.name + ". Expected " + type +
                         ", received " + rejected);
    return false;
}

// Reads the first argument as a signal handle. On failure `*node` is left untouched and the error
// result is already set, so the caller has just to return TCL_ERROR.
bool node_arg(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[], interface_t** node) {
    void* p = nullptr;
    if (!handle_arg(c, interp, objv[1], kInterfaceHandle, &p)) return false;
    *node = static_cast<interface_t*>(p);
    return true;
}

// A vector length: Tcl reads it as a 64-bit integer, so that a number past
// the 32-bit range cannot come back wrapped into it.
bool length_arg(Tcl_Interp* interp, Tcl_Obj* obj, int* length) {
    Tcl_WideInt wide = 0;
    // Tcl leaves its own message in the interpreter when the word is no integer, so nothing is
    // added here.
    if (Tcl_GetWideIntFromObj(interp, obj, &wide) != TCL_OK) return false;
    // The range is tested on the wide value, before the cast to int. Both ends are allowed: 0 and
    // 1048576 pass, -1 and 1048577 do not.
    if (wide < 0 || wide > kMaxVectorLength) {
        set_text(interp, "Vector length out of range");
        return false;
    }
    *length = static_cast<int>(wide);
    return true;
}

// An element number read in 64 bits; one outside the int range names no
// element, as a negative number does.
bool element_arg(Tcl_Interp* interp, Tcl_Obj* obj, int* index) {
    Tcl_WideInt wide = 0;
    // A word that is no integer is an error, unlike a number out of range: 4294967296 and -7 both
    // succeed and give -1, leaving the answer to the value functions.
    if (Tcl_GetWideIntFromObj(interp, obj, &wide) != TCL_OK) return false;
    *index = wide < 0 || wide > INT_MAX ? -1 : static_cast<int>(wide);
    return true;
}

// ---- command bodies (the word count is checked before)

int simfor_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    return set_text(interp, run_for_text(arg(objv, 1)));
}

int get_time_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const[]) {
    return set_text(interp, current_time_text());
}

int insert_refresh_handler_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    add_refresh_handler(arg(objv, 1));
    return set_text(interp, "");
}

int vec_str_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    return set_text(interp, vec_to_str(arg(objv, 1)));
}

int vec_int_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    return set_text(interp, vec_to_int(arg(objv, 1)));
}

int vec_uint_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    return set_text(interp, vec_to_uint(arg(objv, 1)));
}

int str_vec_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    return set_text(interp, str_to_vec(arg(objv, 1)));
}

int uint_vec_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    int length = 0;
    // The length is checked before the conversion starts, which bounds the size of the vector that
    // a script can ask for.
    if (!length_arg(interp, objv[2], &length)) return TCL_ERROR;
    return set_text(interp, uint_to_vec(arg(objv, 1), length));
}

int int_vec_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    int length = 0;
    if (!length_arg(interp, objv[2], &length)) return TCL_ERROR;
    return set_text(interp, int_to_vec(arg(objv, 1), length));
}

int lookup_signal_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    // The node goes back to the script as a handle text, the form that node_arg reads again when
    // the script passes it to a signal_ command.
    return set_text(interp, make_handle_string(api_lookup_signal(arg(objv, 1)), kInterfaceHandle));
}

int destroy_callback_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    void* cb = nullptr;
    // The handle must be of the callback type, as returned by signal_event_callback; a signal
    // handle is refused before the cast below could misread it.
    if (!handle_arg(c, interp, objv[1], kCallbackHandle, &cb)) return TCL_ERROR;
    destroy_event_callback(static_cast<callback_t*>(cb));
    return set_text(interp, "");
}

int stop_sim_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const[]) {
    api_stop();
    return set_text(interp, "");
}

int ls_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const[]) {
    return set_text(interp, list_children());
}

int lsblock_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const[]) {
    return set_text(interp, list_blocks());
}

int dcd_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    return set_text(interp, change_block(arg(objv, 1)));
}

int dpwd_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const[]) {
    return set_text(interp, block_path());
}

int value_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    return set_text(interp, value_by_name(arg(objv, 1)));
}

int subvalue_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    int index = 0;
    // The number is read before the name is looked up, so a malformed number is reported even when
    // the name is unknown too.
    if (!element_arg(interp, objv[2], &index)) return TCL_ERROR;
    return set_text(interp, subvalue_by_name(arg(objv, 1), index));
}

int schedule_body(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    schedule_by_name(arg(objv, 1), arg(objv, 2));
    return set_text(interp, "");
}

// Serves addtrace, rmtrace, addwatch and rmwatch. The row supplies both flags: rmwatch passes
// watch 1 and on 0.
int watch_trace_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    watch_trace_by_name(arg(objv, 1), c.watch, c.on);
    return set_text(interp, "");
}

int signal_name_set_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    interface_t* node = nullptr;
    if (!node_arg(c, interp, objv, &node)) return TCL_ERROR;
    return set_text(interp, set_signal_name(node, arg(objv, 2)));
}

int signal_name_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    interface_t* node = nullptr;
    if (!node_arg(c, interp, objv, &node)) return TCL_ERROR;
    return set_text(interp, signal_name_of(node));
}

int signal_value_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    interface_t* node = nullptr;
    if (!node_arg(c, interp, objv, &node)) return TCL_ERROR;
    return set_text(interp, signal_value_text(node));
}

int signal_subvalue_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    interface_t* node = nullptr;
    int index = 0;
    // The handle is tested first, so with two bad arguments the type error is the one reported.
    if (!node_arg(c, interp, objv, &node) || !element_arg(interp, objv[2], &index))
        return TCL_ERROR;
    return set_text(interp, signal_element_text(node, index));
}

int signal_schedule_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    interface_t* node = nullptr;
    if (!node_arg(c, interp, objv, &node)) return TCL_ERROR;
    schedule_signal_text(node, arg(objv, 2));
    return set_text(interp, "");
}

// The handle counterpart of watch_trace_body, shared by signal_watch, signal_trace, signal_unwatch
// and signal_untrace through the same two row flags.
int signal_watch_trace_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    interface_t* node = nullptr;
    if (!node_arg(c, interp, objv, &node)) return TCL_ERROR;
    watch_trace_node(node, c.watch, c.on);
    return set_text(interp, "");
}

int signal_event_callback_body(const SimCommand& c, Tcl_Interp* interp, Tcl_Obj* const objv[]) {
    interface_t* node = nullptr;
    if (!node_arg(c, interp, objv, &node)) return TCL_ERROR;
    // The interpreter goes along with the script because the callback is evaluated later, outside
    // this command. The handle returned is what destroy_callback takes.
    callback_t* cb = create_event_callback(interp, node, arg(objv, 2));
    return set_text(interp, make_handle_string(cb, kCallbackHandle));
}

// ---- the signal object command and its constructor

constexpr char kMethods[] =
    "{ cget configure name value subvalue schedule watch trace unwatch untrace event_callback ";
// The configure method gives this list as an error result when no option follows or the last
// option has no value.
constexpr char kNameOption[] = "{ -name  }";
constexpr char kCgetOptions[] = "{ -this -name  }";

// Accepts abbreviations of two or more letters. One letter is refused because "c" would fit both
// configure and cget; "co" and "cg" tell them apart. A word longer than the full name, such as
// "configured", fails too.
bool is_prefix_of(const char* word, const char* full) {
    const size_t n = std::strlen(word);
    return n >= 2 && n <= std::strlen(full) && std::strncmp(word, full, n) == 0;
}

// Calls a procedural command with the object's handle in place of the
// method word.
int call_with_handle(Tcl_Interp* interp, const std::string& command, const std::string& handle,
                     int objc, Tcl_Obj* const rest[]) {
    std::vector<Tcl_Obj*> words;
    // The words for "s schedule 5" become "signal_schedule", the handle and "5". Going through the
    // interpreter means that run_command checks the word count and the body checks the handle
    // anew.
    words.push_back(Tcl_NewStringObj(command.c_str(), -1));
    words.push_back(Tcl_NewStringObj(handle.c_str(), -1));
    for (int i = 0; i < objc; ++i) words.push_back(rest[i]);
    // New objects start with a reference count of zero, and Tcl_EvalObjv needs its words held for
    // the whole evaluation. The caller's words are held as well, so the release below can treat
    // the whole list alike.
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    // Global evaluation finds the procedural command by its global name, whatever namespace or
    // procedure the object command was called from.
    int code = Tcl_EvalObjv(interp, static_cast<int>(words.size()), words.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    return code;
}

int configure_method(Tcl_Interp* interp, const std::string& handle, int objc,
                     Tcl_Obj* const objv[]) {
    if (objc == 2) return set_text(interp, kNameOption, TCL_ERROR);
    // Options begin after the object name and the method word and come in pairs. Pairs are applied
    // as they are read, so an error in a later pair leaves the earlier ones in effect.
    for (int i = 2; i < objc; i += 2) {
        if (i + 1 >= objc) return set_text(interp, kNameOption, TCL_ERROR);
        if (std::strcmp(arg(objv, i), "-name") != 0)
            return set_text(interp, "Invalid configure option. Must be { -name  }", TCL_ERROR);
        // One word is passed on, the value at i + 1; the option word itself is not part of
        // signal_name_set.
        if (call_with_handle(interp, "signal_name_set", handle, 1, objv + i + 1) != TCL_OK)
            return TCL_ERROR;
    }
    return TCL_OK;
}

int cget_method(Tcl_Interp* interp, const std::string& handle, int objc, Tcl_Obj* const objv[]) {
    if (objc != 3) return set_text(interp, kCgetOptions, TCL_ERROR);
    const char* option = arg(objv, 2);
    if (std::strcmp(option, "-name") == 0)
        return call_with_handle(interp, "signal_name_get", handle, 0, nullptr);
    // The handle is returned as built from the client data, without another command and thus
    // without a check that the node is live.
    if (std::strcmp(option, "-this") == 0) return set_text(interp, handle);
    return set_text(interp, "Invalid cget option. Must be { -this -name  }", TCL_ERROR);
}

int signal_object(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // The handle is rebuilt from the node pointer at every call instead of using the pointer
    // directly. The commands it is forwarded to then look it up among the live objects.
    const std::string handle = make_handle_string(data, kInterfaceHandle);
    if (objc < 2)
        return set_text(interp, std::string("signal methods : ") + kMethods + " }", TCL_ERROR);
    const char* method = arg(objv, 1);
    static const char* const kForwarded[] = {"name",     "value",   "subvalue",
                                             "schedule", "watch",   "trace",
                                             "unwatch",  "untrace", "event_callback"};
    // These methods must be spelled in full. Each name here needs a row called "signal_" plus the
    // name in kCommands, so renaming such a row breaks the method.
    for (const char* m : kForwarded)
        if (std::strcmp(method, m) == 0)
            return call_with_handle(interp, std::string("signal_") + m, handle, objc - 2, objv + 2);
    if (is_prefix_of(method, "configure")) return configure_method(interp, handle, objc, objv);
    if (is_prefix_of(method, "cget")) return cget_method(interp, handle, objc, objv);
    return set_text(interp, std::string("Invalid Method. Must be ") + kMethods + "}", TCL_ERROR);
}

// Takes "signal -this handle" or "signal name -this handle" and creates an object command for a
// node that already exists. It needs objc because its word count varies, so it does not fit
// CommandBody.
int signal_constructor(const SimCommand&, Tcl_Interp* interp, Tcl_Obj* const objv[], int objc) {
    constexpr char kNoConstructor[] = "No constructor available.";
    if (objc < 2 || std::strcmp(arg(objv, 1), "-args") == 0)
        return set_text(interp, kNoConstructor, TCL_ERROR);
    // Position of the -this word: 1 when no name is given, 2 when a name comes first. The handle
    // is the word after it.
    int this_at = 1;
    if (std::strcmp(arg(objv, 1), "-this") != 0) {
        if (objc < 3 || std::strcmp(arg(objv, 2), "-this") != 0)
            return set_text(interp, kNoConstructor, TCL_ERROR);
        this_at = 2;
    }
    // Catches a -this with nothing behind it: "signal s -this" has objc 3 and this_at 2, so index
    // 3 would lie past the words.
    if (this_at + 1 >= objc) return set_text(interp, "wrong # args.", TCL_ERROR);
    const char* handle = arg(objv, this_at + 1);
    // Without a name the handle text itself becomes the command's name.
    const char* name = this_at == 1 ? handle : arg(objv, 1);
    void* node = nullptr;
    std::string rejected;
    if (!get_handle_pointer(handle, kInterfaceHandle, &node, &rejected))
        return set_text(interp, "Type error. not a signal object.", TCL_ERROR);
    Tcl_CmdInfo info;
    // Tcl_CreateObjCommand would replace a command of the same name, so an object called "set"
    // could take away the built-in one.
    if (Tcl_GetCommandInfo(interp, name, &info))
        return set_text(interp, "Object name already exists!", TCL_ERROR);
    // The node is the client data and there is no delete procedure: deleting the object command
    // leaves the node alone.
    Tcl_CreateObjCommand(interp, name, signal_object, node, nullptr);
    return set_text(interp, name);
}

// ---- the table

constexpr int kAnyCount = -1;

// Row addresses are kept by Tcl as client data, so the table must outlive the interpreters. Word
// counts include the command: subvalue takes a name and a number, hence 3. The signal_name_get row
// serves cget -name, while signal_name serves the name method; both run one body.
const SimCommand kCommands[] = {
    {"simfor", 2, "Wrong # args. simfor duration ", simfor_body},
    {"get_time", 1, "Wrong # args. get_time ", get_time_body},
    {"insert_refresh_handler", 2, "Wrong # args. insert_refresh_handler command ",
     insert_refresh_handler_body},
    {"vec_str", 2, "Wrong # args. vec_str vector ", vec_str_body},
    {"vec_int", 2, "Wrong # args. vec_int vector ", vec_int_body},
    {"vec_uint", 2, "Wrong # args. vec_uint vector ", vec_uint_body},
    {"str_vec", 2, "Wrong # args. str_vec str ", str_vec_body},
    {"uint_vec", 3, "Wrong # args. uint_vec str len ", uint_vec_body},
    {"int_vec", 3, "Wrong # args. int_vec str len ", int_vec_body},
    {"lookup_signal", 2, "Wrong # args. lookup_signal name ", lookup_signal_body},
    {"destroy_callback", 2, "Wrong # args. destroy_callback cb ", destroy_callback_body},
    {"stop_sim", 1, "Wrong # args. stop_sim ", stop_sim_body},
    {"ls", 1, "Wrong # args. ls ", ls_body},
    {"lsblock", 1, "Wrong # args. lsblock ", lsblock_body},
    {"dcd", 2, "Wrong # args. dcd dir ", dcd_body},
    {"dpwd", 1, "Wrong # args. dpwd ", dpwd_body},
    {"value", 2, "Wrong # args. value name ", value_body},
    {"subvalue", 3, "Wrong # args. subvalue name no ", subvalue_body},
    {"schedule", 3, "Wrong # args. schedule name value ", schedule_body},
    {"addtrace", 2, "Wrong # args. addtrace name ", watch_trace_body, 0, 1},
    {"rmtrace", 2, "Wrong # args. rmtrace name ", watch_trace_body, 0, 0},
    {"addwatch", 2, "Wrong # args. addwatch name ", watch_trace_body, 1, 1},
    {"rmwatch", 2, "Wrong # args. rmwatch name ", watch_trace_body, 1, 0},
    {"signal_name_set", 3, "Wrong # args. signal_name_set { interface_t * } { char * } ",
     signal_name_set_body},
    {"signal_name_get", 2, "Wrong # args. signal_name_get { interface_t * } ", signal_name_body},
    {"signal_name", 2, "Wrong # args. signal_name { interface_t * } ", signal_name_body},
    {"signal_value", 2, "Wrong # args. signal_value { interface_t * } ", signal_value_body},
    {"signal_subvalue", 3, "Wrong # args. signal_subvalue { interface_t * } no ",
     signal_subvalue_body},
    {"signal_schedule", 3, "Wrong # args. signal_schedule { interface_t * } value ",
     signal_schedule_body},
    {"signal_watch", 2, "Wrong # args. signal_watch { interface_t * } ", signal_watch_trace_body, 1,
     1},
    {"signal_trace", 2, "Wrong # args. signal_trace { interface_t * } ", signal_watch_trace_body, 0,
     1},
    {"signal_unwatch", 2, "Wrong # args. signal_unwatch { interface_t * } ",
     signal_watch_trace_body, 1, 0},
    {"signal_untrace", 2, "Wrong # args. signal_untrace { interface_t * } ",
     signal_watch_trace_body, 0, 0},
    {"signal_event_callback", 3, "Wrong # args. signal_event_callback { interface_t * } cmd ",
     signal_event_callback_body},
    // The object constructor checks its own words.
    {"signal", kAnyCount, nullptr, nullptr},
};

int run_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const auto& c = *static_cast<const SimCommand*>(data);
    // This test must come first, since the constructor's row has neither usage text nor body.
    if (c.words == kAnyCount) return signal_constructor(c, interp, objv, objc);
    if (objc != c.words) return set_text(interp, c.usage, TCL_ERROR);
    return c.body(c, interp, objv);
}

// The equivalent handle types: a handle of the second type is taken where
// the first is expected.
const char* const kHandleTypes[][2] = {
    {"_signed_long", "_long"},
    {"_long", "_unsigned_long"},
    {"_long", "_signed_long"},
    {"_heap_string", "_char_p"},
    {"_char_p", "_heap_string"},
    {"_interface_s", "_interface_t"},
    {"_interface_s", "_struct_interface_s"},
    {"_interface_t", "_struct_interface_s"},
    {"_interface_t", "_interface_s"},
    {"_unsigned_long", "_long"},
    {"_signed_int", "_int"},
    {"_unsigned_short", "_short"},
    {"_signed_short", "_short"},
    {"_unsigned_int", "_int"},
    {"_short", "_unsigned_short"},
    {"_short", "_signed_short"},
    {"_int", "_unsigned_int"},
    {"_int", "_signed_int"},
    {"_struct_interface_s", "_interface_t"},
    {"_struct_interface_s", "_interface_s"},
};

}  // namespace

// Can be called once for each interpreter. A null interpreter gives 1, the value of TCL_ERROR, and
// registers nothing.
int init_sim_commands(Tcl_Interp* interp) {
    if (!interp) return 1;
    for (const SimCommand& c : kCommands)
        Tcl_CreateObjCommand(interp, c.name, run_command, const_cast<SimCommand*>(&c), nullptr);
    // The commands belong to an interpreter, but the handle types go into a table shared by them
    // all. The flag keeps a second interpreter from entering the pairs again.
    static bool types_registered = false;
    if (!types_registered)
        for (const auto& pair : kHandleTypes) register_handle_type(pair[0], pair[1]);
    types_registered = true;
    return 0;
}
