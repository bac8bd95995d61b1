// Times the trace window's waveform drawing: 1,000 traced bits with 100
// events each (100,000 events), drawn as the wave pane's repaint draws
// them: one screen of rows and every row over the whole run, and every row
// zoomed in at its end.  Needs a display (Xvfb will do).
//
//   orvwin_wave_bench [signals] [events]
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gui/waves/trace_window.h"
#include "gui/waves/waves_state.h"

namespace {

constexpr sim_time kPeriod = 10'000'000;  // 10 ns between events

double repaint_ms(CWave* wave, wxDC& dc, int rows) {
    const auto start = std::chrono::steady_clock::now();
    wave->draw_trace_rows(dc, 0, 1000, 0, 0, rows, wave->scroll_offset(), 0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const int signals = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int events = argc > 2 ? std::atoi(argv[2]) : 100;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    std::vector<std::unique_ptr<watch_history>> histories;
    for (int s = 0; s < signals; ++s) {
        auto h = std::make_unique<watch_history>();
        h->size = 1;
        for (int e = 0; e < events; ++e) {
            const uint8_t bit = uint8_t((e + s) & 1);
            h->append(sim_time(e) * kPeriod, &bit);
        }
        auto entry = std::make_unique<trace_entry>();
        entry->name = "bench.s" + std::to_string(s);
        entry->kind = DK_LOGIC;
        entry->flags = TF_ONE_BYTE;
        entry->literals = {"'0'", "'1'"};
        entry->zero_index = 0;
        entry->one_index = 1;
        entry->history = h.get();
        waves().lists.add(std::move(entry), true);
        histories.push_back(std::move(h));
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1200, 700));
    auto* trace = new CTrace(frame);
    trace->SetSize(0, 0, 1200, 700);
    wxBitmap bitmap(1000, 700);
    wxMemoryDC dc(bitmap);
    dc.SetFont(trace_font());
    const double run = double(events) * kPeriod;

    waves().view_width = run;
    const double screen = repaint_ms(trace->wave(), dc, 700 / 20 + 1);
    const double whole = repaint_ms(trace->wave(), dc, signals);
    waves().view_width = run / 100;  // the last hundredth, scrolled to the end
    trace->wave()->SetScrollbars(100, 20, 1000, signals, 990, 0, true);
    const double zoomed = repaint_ms(trace->wave(), dc, signals);
    std::printf("%d signals, %d events over the whole run: one screen of rows %.1f ms, every row "
                "%.1f ms; zoomed in at the end, every row %.1f ms\n",
                signals, signals * events, screen, whole, zoomed);
    dc.SelectObject(wxNullBitmap);
    frame->Destroy();
    waves().lists.clear();
    wxEntryCleanup();
    return 0;
}
