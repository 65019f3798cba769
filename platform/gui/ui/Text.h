#pragma once
// A text element: drawn as a label in its rectangle with its own size, colour, style and
// alignment. With richText the engine's markup tags (<b>, <i>, <size=..>, <color=..>) are removed
// from what is drawn; the stored text keeps them.
#include <string>

#include "platform/core/Component.h"
#include "platform/gui/GuiStyle.h"
#include "platform/math/Color.h"

namespace bm {

class Text : public Component {
public:
    Text() = default;
    explicit Text(std::string t) : text(std::move(t)) {}

    std::string text;
    int fontSize = 14;
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    bool richText = true;
    bool raycastTarget = true;

    // The text as drawn.
    std::string displayText() const;
    static std::string stripRichText(const std::string& text);
};

}  // namespace bm
