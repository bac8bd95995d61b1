// Time scales of the trace window: units of rulers and cursors, time to
// pixel conversion, the zoom steps and the view window's history search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/sim_time.h"

struct TimeUnit {
    const char* name;  // "fs", "ps", "ns", "us", "ms" or "sec"
    int power;         // femtoseconds are 10 to this power
};

// The unit for a display scale: the scale divided by 10^power lies in
// [0.1, 100) up to 10^17 fs.
TimeUnit pick_time_unit(double scale);
// The unit that shows a time without a fraction (by its trailing zeros).
TimeUnit exact_time_unit_of(sim_time time);
// The pixel of a time at that many femtoseconds per pixel; saturates at
// 4294967295.
uint32_t time_to_pixels(sim_time time, double fs_per_pixel);

// A time in nanoseconds with six decimals ("100.000000").
std::string ns_text(sim_time time);

constexpr double kDefaultViewWidth = 1e9;
// One zoom step: the new view width, or the same one at the limits (10 fs
// inwards, 10^17 fs outwards).
double zoom_in_width(double view_width);
double zoom_out_width(double view_width);

// The tick step of a ruler over the view width.
struct RulerTicks {
    double step;   // femtoseconds between ticks
    double first;  // time of the first tick at or before the scroll offset
    TimeUnit unit;
};
RulerTicks ruler_ticks(double view_width, double fs_per_pixel, uint32_t scroll_offset);

// The index of the last event at or before the time, or 0 when every event
// is later (times ascending).
size_t event_at_or_before(const std::vector<sim_time>& times, sim_time time);
