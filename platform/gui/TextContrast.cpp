/*
 * Measures text contrast and lightens colours that are too dark for a dark panel.
 */
#include "platform/gui/TextContrast.h"

#include <algorithm>
#include <cmath>

namespace bm {
namespace {
float linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
constexpr float kDarkPanel = 0.04f;
constexpr float kReadable = 5.0f;  // above 4.5:1: small glyphs never reach their full colour
}  // namespace

float relativeLuminance(Color c) { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); }

float contrastRatio(Color a, Color b) {
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color readableOnDark(Color c) {
    // Solves the contrast formula for the text's luminance: 5 * 0.09 - 0.05 = 0.40. Pure red has
    // 0.2126 and is mixed up to step 11, t = 0.55.
    const float need = kReadable * (kDarkPanel + 0.05f) - 0.05f;
    Color out = c;
    for (int step = 1; step <= 20 && relativeLuminance(out) < need; ++step) {
        // Each step mixes from the original colour, so step 20 is pure white; alpha is kept.
        const float t = static_cast<float>(step) / 20.0f;
        out = Color(c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a);
    }
    return out;
}

}  // namespace bm
