// Program entry of orvwin.
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/init.h>

#include "gui/app.h"
#include "gui/model/options.h"
#include "kernel/runtime.h"

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    Tcl_FindExecutable(argv[0]);
    find_program_dir(argv[0]);

    std::vector<std::string> args(argv + 1, argv + argc);
    std::error_code error;
    std::string working_dir = std::filesystem::current_path(error).string();
    std::optional<GuiOptions> options = parse_gui_options(args, working_dir);
    if (!options) {
        fputs("Invalid option.\n", stdout);
        return 1;
    }
    // The Tk page embeds X windows: GTK must talk X11, not Wayland.
    setenv("GDK_BACKEND", "x11", 0);

    wxApp::SetInstance(new AppClass(std::move(*options)));
    // Our options are read: wx sees only the program's name.
    int wx_argc = 1;
    return wxEntry(wx_argc, argv);
}
