// The main frame: menus, tool bar, three status fields and the pages
// "Trace", "Watch" and "TextIO".
#pragma once

#include <wx/toolbar.h>
#include <wx/wx.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/multi_page_frame.h"
#include "kernel/sim_time.h"

class CSourceView;
class CTextIO;
class CTrace;
class SBrowse;

// The time dialog ("Time value: ", a number and a unit); none when cancelled.
std::optional<wxString> ask_time_value(wxWindow* parent, const wxString& title, sim_time time);

// The standard frame; the menus and tools get their items through the
// virtual hooks, so that a derived frame can add its own.
class COrvFrame : public wxMDFrame {
public:
    COrvFrame();
    ~COrvFrame() override;

    // Builds the tool bar, the menus, the pages and their windows, and
    // restores the geometry from the resource file.
    void setup_main_frame(const std::string& resource_file);

    // Puts a CGlobalHandler (the function keys) in front of the window.
    void carry_global_handler(wxWindow* window);

    // A TextIO output line; repainted only while its page is current.
    void textio_output(const std::string& text);
    // Asks for a TextIO input line on the TextIO page and echoes it.
    std::string read_textio_input();
    void clear_textio();
    void set_status(int field, const wxString& text);
    void set_title(const wxString& title);

protected:
    virtual void AddMenuItem(wxMenu* menu, int id, const wxString& text, const wxString& help);
    // Called before each standard tool with its id, and with -1 at the end.
    virtual void AddTools(wxToolBar* bar, int position) {}
    // True when the frame handled the tool.
    virtual bool OnToolClick(int id) { return false; }
    virtual void add_help_items(wxMenu* menu) {}
    virtual void OnMenuCommand(int id);
    virtual void OnClose(wxCloseEvent& event);

    void add_tool(wxToolBar* bar, int id, const char* const* xpm, const wxString& short_help,
                  const wxString& long_help);
    void save_resources();
    // Places a window below the pages; its height, 0 without one.
    virtual int place_bottom_window(const wxSize& client) { return 0; }
    void not_available(const wxString& what);
    void ask_step_duration();
    void ask_view_interval();
    CTrace* trace_window() const;
    SBrowse* browser_ = nullptr;  // the Trace/Watch Selection browser, made on first use

    CTextIO* textio_ = nullptr;
    wxWindow* trace_ = nullptr;
    wxWindow* watch_ = nullptr;
    std::vector<wxWindow*> handled_windows_;  // windows carrying a CGlobalHandler
    std::string resource_file_;
    int names_columns_ = 20;  // width of the trace window's names column

private:
    void build_tool_bar();
    void build_menus();
    void on_menu(wxCommandEvent& event);
    void on_tool(wxCommandEvent& event);
    void on_size(wxSizeEvent& event);
    void on_close(wxCloseEvent& event) { OnClose(event); }

    wxToolBar* tool_bar_ = nullptr;
};

// The frame the program makes: adds the loading and debugging items.
class FrameClass2 : public COrvFrame {
public:
    FrameClass2();
    ~FrameClass2() override;
    // A design named on the command line.
    void set_design(const std::string& executable, const std::string& setup_file);
    // The "Orv.StopedHere" callback: the source window follows the stop.
    void show_stop_position(const std::string& text);

protected:
    void AddMenuItem(wxMenu* menu, int id, const wxString& text, const wxString& help) override;
    void AddTools(wxToolBar* bar, int position) override;
    bool OnToolClick(int id) override;
    void add_help_items(wxMenu* menu) override;
    void OnMenuCommand(int id) override;
    void OnClose(wxCloseEvent& event) override;
    int place_bottom_window(const wxSize& client) override;

private:
    // The source window, made on first use for a design with debug lines.
    CSourceView* source_view();

    std::unique_ptr<CSourceView> source_;
};
