/*
 * Chooses a font set by screen width and returns a pointer into the caller's vector.
 */
#include "frontend/FontEx.h"

#include "platform/core/App.h"

namespace bm {

// Entries should be in ascending width: with 0, 800 and 1200, a 1000 pixel screen gets the 800
// set.
const FontEx* FontEx::getFontEx(const std::vector<FontEx>& fonts, int screenWidth) {
    const FontEx* found = nullptr;
    for (const FontEx& f : fonts)
        if (f.width <= screenWidth) found = &f;
    return found;
}

const FontEx* FontEx::getFontEx(App& app, const std::vector<FontEx>& fonts) {
    return getFontEx(fonts, app.screen().width);
}

}  // namespace bm
