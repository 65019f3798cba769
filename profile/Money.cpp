#include "profile/Money.h"

#include <cmath>
#include <cstdio>

namespace bm {

std::string Money::f2(float value) {
    // Round the exact value to cents first so printf's tie rule never decides a shown half cent.
    double cents = std::round(static_cast<double>(value) * 100.0);
    double rounded = cents / 100.0;
    if (rounded == 0.0) rounded = 0.0;  // no "-0.00"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", rounded);
    return buf;
}

std::string Money::format(float value) { return f2(value) + kSuffix; }

}  // namespace bm
