#pragma once
// Text contrast as WCAG measures it: the relative luminance of a colour and the ratio between two.
// 4.5:1 is the least that small text needs to be read.
#include "platform/math/Color.h"

namespace bm {

float relativeLuminance(Color c);
float contrastRatio(Color a, Color b);

// A text colour of the same hue that reads at 4.5:1 or more on a dark panel (luminance up to
// about 0.04, as the HUD's boxes are over a bright scene): the colour itself, or it mixed with
// white until it does. Team colours such as pure red are too dark to read on black.
Color readableOnDark(Color c);

}  // namespace bm
