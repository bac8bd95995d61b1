// Event handlers put in front of a window's own handling.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <functional>

// Events the handler leaves alone go on to the handler the window had before.
class CChainHandler : public wxEvtHandler {};

// Puts the handler in front of the window's handlers; the window owns it.
void install_chain_handler(CChainHandler* handler, wxWindow* window);
// Takes and deletes the handler in front of the window's handlers.
void remove_chain_handler(wxWindow* window);

// Function keys F4, F5, F7 and F8 for every window that carries it.
class CGlobalHandler : public CChainHandler {
public:
    // Receives the menu command of a function key.
    explicit CGlobalHandler(std::function<void(int command)> run);

private:
    void OnChar(wxKeyEvent& event);

    std::function<void(int)> run_;
};
