#pragma once
// A picture element: its sprite stretched over its rectangle and tinted by its colour, or a flat
// colour when it has no sprite. A filled image shows only fillAmount of itself, from the left
// (horizontal) or from the bottom (vertical), as health bars and timers do.
#include "platform/core/Component.h"
#include "platform/gui/ui/Sprite.h"
#include "platform/math/Color.h"

namespace bm {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image : public Component {
public:
    Image() = default;
    explicit Image(Color c) : color(c) {}
    Image(Sprite s, Color c = Color::white()) : sprite(std::move(s)), color(c) {}

    Sprite sprite;
    Color color = Color::white();
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;
    bool preserveAspect = false;
    bool raycastTarget = true;

    // The part of `rect` (GUI, y down) the fill shows.
    Rect filledRect(Rect rect) const;
};

}  // namespace bm
