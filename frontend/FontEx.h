#pragma once
// One set of fonts for a GUI skin and the smallest screen width it is meant for.
#include <memory>
#include <vector>

namespace bm {

class App;
class Font;

struct FontEx {
    std::shared_ptr<Font> font;
    std::shared_ptr<Font> boxFont;
    std::shared_ptr<Font> labelFont;
    std::shared_ptr<Font> buttonFont;
    int width = 0;  // smallest screen width in pixels for which this set applies

    // The last entry, in array order, whose width is at most the screen width; null when none fits.
    static const FontEx* getFontEx(const std::vector<FontEx>& fonts, int screenWidth);
    static const FontEx* getFontEx(App& app, const std::vector<FontEx>& fonts);
};

}  // namespace bm
