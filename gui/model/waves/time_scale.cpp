// Time units, pixel conversion, zoom limits and the history search.
#include "gui/model/waves/time_scale.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// Picks the largest unit whose power does not exceed the digit count.
TimeUnit unit_for_digits(int digits) {
    if (digits >= 15) return {"sec", 15};
    if (digits >= 12) return {"ms", 12};
    if (digits >= 9) return {"us", 9};
    if (digits >= 6) return {"ns", 6};
    if (digits >= 3) return {"ps", 3};
    return {"fs", 0};
}

constexpr double kMinViewWidth = 10;
constexpr double kMaxViewWidth = 1e17;

}  // namespace

TimeUnit pick_time_unit(double scale) {
    int digits = 0;
    // Counts the decimal digits of the whole part: 1e9 has ten, which gives us. The bound of 40
    // ends the loop for an infinite scale.
    for (double whole = std::floor(scale); whole >= 1 && digits < 40; whole = std::floor(whole / 10))
        ++digits;
    return unit_for_digits(digits);
}

TimeUnit exact_time_unit_of(sim_time time) {
    // Zero would keep the loop below running forever.
    if (time == 0) return {"fs", 0};
    int zeros = 0;
    for (; time % 10 == 0; time /= 10) ++zeros;
    return unit_for_digits(zeros);
}

uint32_t time_to_pixels(sim_time time, double fs_per_pixel) {
    // The result is compared as a double before the cast, since converting a value outside the
    // uint32_t range is undefined.
    const double q = fs_per_pixel > 0 ? double(time) / fs_per_pixel : 4294967295.0;
    return q > 4294967295.0 ? 4294967295u : uint32_t(q);
}

std::string ns_text(sim_time time) {
    char text[48];
    // One nanosecond is 1000000 fs, so 1500000 gives "1.500000".
    std::snprintf(text, sizeof text, "%" PRIu64 ".%06" PRIu64, time / 1000000, time % 1000000);
    return text;
}

double zoom_in_width(double view_width) {
    return view_width > kMinViewWidth ? view_width / 10 : view_width;
}

double zoom_out_width(double view_width) {
    return view_width < kMaxViewWidth ? view_width * 10 : view_width;
}

RulerTicks ruler_ticks(double view_width, double fs_per_pixel, uint32_t scroll_offset) {
    // The view width must be positive for the logarithm. For 2.5e9, d is 1e8, and the step becomes
    // 25 * 1e8 / 10 = 2.5e8, a tenth of the width.
    const double d = std::pow(10.0, std::floor(std::log10(view_width) - 1));
    RulerTicks r;
    r.step = std::floor(view_width / d) * d / 10;
    // Rounds the scroll position down to a multiple of d, not of the step.
    r.first = std::floor(scroll_offset * fs_per_pixel / d) * d;
    r.unit = exact_time_unit_of(sim_time(r.step));
    return r;
}

size_t event_at_or_before(const std::vector<sim_time>& times, sim_time time) {
    // upper_bound finds the first later event, so the one before it is wanted; among equal times
    // that is the last. An empty list also gives 0, so the caller has to check for it before
    // indexing.
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
}
