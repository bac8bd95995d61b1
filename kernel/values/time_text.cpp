// Simulation times as decimal text, and time texts read into femtoseconds.
#include <cctype>
#include <cstring>
#include <string>

#include "kernel/front_end.h"
#include "kernel/runtime.h"

// Divides by ten to the power digits by placing a point in the decimal text, so no precision is
// lost to floating point. Trailing zeros of the fraction go: 1500 with 3 digits gives 1.5, and
// 2000 gives 2.
std::string time_text(sim_time time, int digits) {
    if (digits < 0) digits = 0;
    std::string s = std::to_string(time);
    // Padding leaves at least one digit before the point and keeps the substr positions from
    // wrapping: 5 with 3 digits becomes 0005 and reads 0.005.
    if (s.size() < size_t(digits) + 1) s.insert(0, digits + 1 - s.size(), '0');
    std::string whole = s.substr(0, s.size() - digits);
    std::string fraction = s.substr(s.size() - digits);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    return fraction.empty() ? whole : whole + "." + fraction;
}

// The caller owns the copy; put_time, for one, releases it with std::free.
char* time_to_text(sim_time time, int digits) {
    return sim_strdup(time_text(time, digits).c_str());
}

namespace {

struct Unit {
    const char* name;
    const char* factor;  // femtoseconds, in decimal
};

const Unit kUnits[] = {
    {"fs", "1"},
    {"ps", "1000"},
    {"ns", "1000000"},
    {"us", "1000000000"},
    {"ms", "1000000000000"},
    {"sec", "1000000000000000"},
    {"min", "60000000000000000"},
    {"hr", "3600000000000000000"},
};

// Product of two decimal digit strings.
std::string multiply(const std::string& a, const std::string& b) {
    // m digits times n digits fit in m + n digits. Leading zeros may remain, and parse_time strips
    // them.
    std::string out(a.size() + b.size(), 0);
    for (size_t i = a.size(); i-- > 0;) {
        int carry = 0;
        for (size_t j = b.size(); j-- > 0;) {
            // At most 9 + 81 + 9 = 99, so the carry stays one digit and the cells fit a char.
            int v = out[i + j + 1] + (a[i] - '0') * (b[j] - '0') + carry;
            out[i + j + 1] = v % 10;
            carry = v / 10;
        }
        out[i] += carry;
    }
    for (char& c : out) c += '0';
    return out;
}

// The decimal digits as an unsigned count, all ones when too large.
sim_time saturate(const std::string& digits) {
    sim_time v = 0;
    for (char c : digits) {
        unsigned d = c - '0';
        // Tested before the multiplication, because v * 10 + d could already have wrapped.
        if (v > (kEndOfTime - d) / 10) return kEndOfTime;
        v = v * 10 + d;
    }
    return v;
}

}  // namespace

// The number is read exactly as decimal digits and a power of ten, so that
// 0.3 ns is 300000 fs; the product is truncated toward zero and saturates at
// the end of time.  A negative number reads as 0.
bool parse_time(const char* text, sim_time* out) {
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::string digits;
    long exponent = 0;
    bool any = false;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p, any = true) digits += *p;
    if (*p == '.' && (any || isdigit(static_cast<unsigned char>(p[1])))) {
        for (++p; isdigit(static_cast<unsigned char>(*p)); ++p, any = true) {
            digits += *p;
            --exponent;
        }
    }
    // Returns with *out untouched; parse_scalar_text relies on this to keep the old value.
    if (!any) return false;
    // An e without digits after it is not an exponent and is left to be read as part of the unit.
    if ((*p == 'e' || *p == 'E') &&
        (isdigit(static_cast<unsigned char>(p[1])) ||
         ((p[1] == '+' || p[1] == '-') && isdigit(static_cast<unsigned char>(p[2]))))) {
        ++p;
        bool neg = false;
        if (*p == '+' || *p == '-') neg = *p++ == '-';
        long e = 0;
        // Further digits are consumed but not added once e reaches 100000, so a long exponent
        // cannot overflow.
        for (; isdigit(static_cast<unsigned char>(*p)); ++p)
            if (e < 100000) e = e * 10 + (*p - '0');
        exponent += neg ? -e : e;
    }
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    const char* word = p;
    while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
    std::string unit(word, p);

    const char* factor = "1";
    if (!unit.empty()) {
        factor = nullptr;
        for (const Unit& u : kUnits)
            if (unit == u.name) factor = u.factor;
        if (!factor) {
            error_message("Unknown unit");
            *out = 0;
            return false;
        }
    }
    // The unit is applied before the power of ten, so that fractions survive: 0.3 ns has digits 03
    // and exponent -1, the product is 3000000, and dropping one digit gives 300000.
    std::string product = multiply(digits, factor);
    size_t nz = product.find_first_not_of('0');
    // Placed after the unit lookup, so a negative number with an unknown unit is still an error.
    if (negative || nz == std::string::npos) {
        *out = 0;
        return true;
    }
    product.erase(0, nz);
    if (exponent < 0) {
        if (size_t(-exponent) >= product.size())
            product.assign(1, '0');
        else
            product.erase(product.size() + exponent);
    } else if (exponent > 0) {
        // The product starts with a nonzero digit here, so its length alone shows that it is too
        // large, and a huge exponent does not build a huge string.
        if (product.size() + exponent > 25)
            product.assign(25, '9');  // beyond any time
        else
            product.append(exponent, '0');
    }
    *out = saturate(product);
    return true;
}
