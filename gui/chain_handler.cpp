/*
 * Stacks event handlers in front of a window's own; one of them hands the menu commands for F4,
 * F5, F7 and F8 to its callback.
 */
#include "gui/chain_handler.h"

#include <wx/app.h>

#include "gui/menu_ids.h"

void install_chain_handler(CChainHandler* handler, wxWindow* window) {
    window->PushEventHandler(handler);
}

void remove_chain_handler(wxWindow* window) {
    // The handler may be on the call stack of the event being handled.
    wxTheApp->ScheduleForDestruction(window->PopEventHandler(false));
}

CGlobalHandler::CGlobalHandler(std::function<void(int)> run) : run_(std::move(run)) {
    Bind(wxEVT_CHAR_HOOK, &CGlobalHandler::OnChar, this);
}

void CGlobalHandler::OnChar(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_F4: run_(menu::kStep); break;
    case WXK_F5: run_(menu::kGo); break;
    case WXK_F7: run_(menu::kStepInto); break;
    case WXK_F8: run_(menu::kStepOver); break;
    // Skip lets other keys travel on to the window; the four handled keys stop here.
    default: event.Skip(); break;
    }
}
