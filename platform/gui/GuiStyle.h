#pragma once
// The look of one kind of control, as engine GUI skins define it: per-state text colour and background,
// font and size, alignment, padding (inside) and margin (outside, used by the layout layer), fixed
// sizes, stretching, word wrap and clipping.
#include <memory>
#include <string>

#include "platform/gui/TextureRef.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

class Font;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class TextClipping { Overflow, Clip };

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    constexpr RectOffset() = default;
    constexpr RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
    constexpr int horizontal() const { return left + right; }
    constexpr int vertical() const { return top + bottom; }
    // The rectangle grown (Add) or shrunk (Remove) by the offsets.
    Rect Add(Rect r) const;
    Rect Remove(Rect r) const;
};

constexpr bool operator==(RectOffset a, RectOffset b) {
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

struct GuiStyleState {
    TextureRef background;
    Color textColor = Color::black();
};

enum class StyleState { Normal, Hover, Active, Focused };

struct GuiStyle {
    std::string name;
    GuiStyleState normal, hover, active, focused;
    RectOffset border;   // unscaled edges of the background (nine-slice), for the renderer
    RectOffset padding;  // content inset
    RectOffset margin;   // space kept to neighbours by the layout layer
    std::shared_ptr<Font> font;  // null: the skin's font, else the GUI's default font
    int fontSize = 0;            // 0: the skin's default size
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
    TextClipping clipping = TextClipping::Overflow;
    Vector2 contentOffset;
    float fixedWidth = 0.0f;   // 0: sized by content
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;

    GuiStyle() = default;
    explicit GuiStyle(std::string styleName) : name(std::move(styleName)) {}

    const GuiStyleState& state(StyleState s) const;
    // The empty style: no background, no padding or margin, black text.
    static const GuiStyle& none();
    bool isNone() const { return name.empty() || name == "none"; }
};

}  // namespace bm
