#pragma once
// The building blocks of the menu scenes: canvases scaled from a 1920 x 1080 reference (so a screen
// looks the same at 1280 x 720 and 1920 x 1080), anchored rectangles, panels, texts, pictures and
// buttons in the game's look. Every builder takes the element's parent and returns the new object
// or its main component; positions and sizes are canvas units (y up, as RectTransform takes them).
//
// Button listeners hold the target component weakly (`bind`), so a listener copied into a list or
// outliving its target does nothing instead of touching freed memory.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiStyle.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/Sprite.h"
#include "platform/gui/ui/Text.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/render/Texture.h"

namespace bm::content::ui {

// The game's colours.
struct Theme {
    static Color background() { return Color(0.06f, 0.07f, 0.10f, 1); }
    static Color panel() { return Color(0.11f, 0.13f, 0.18f, 0.96f); }
    static Color panelLight() { return Color(0.17f, 0.20f, 0.27f, 1); }
    static Color accent() { return Color(0.96f, 0.62f, 0.10f, 1); }      // orange: main actions
    static Color accentDark() { return Color(0.55f, 0.33f, 0.05f, 1); }
    static Color good() { return Color(0.20f, 0.70f, 0.32f, 1); }        // green: buy, claim, keep
    static Color bad() { return Color(0.78f, 0.20f, 0.20f, 1); }         // red: sell, quit, delete
    static Color neutral() { return Color(0.28f, 0.32f, 0.40f, 1); }     // grey-blue: back, cancel
    static Color text() { return Color(0.94f, 0.95f, 0.97f, 1); }
    static Color textDim() { return Color(0.62f, 0.66f, 0.74f, 1); }
    static Color gold() { return Color(1.0f, 0.82f, 0.25f, 1); }
    static Color ink() { return Color(0.06f, 0.07f, 0.10f, 1); }  // dark text on light fills
    static Color accentPressed() { return Color(0.85f, 0.52f, 0.08f, 1); }
    // The text colour (light or dark) that reads best on a fill: at least 4.5:1 on every colour of
    // the theme.
    static Color textOn(Color fill);
    // A button face of about this colour on which textOn() reads at 4.5:1 or more everywhere, even
    // where the face's shading darkens it to 78 %: the colour itself, or it darkened until light
    // text reads on it.
    static Color readableFace(Color fill);
};

// A screen-space canvas scaled with the screen from the 1920 x 1080 reference.
GameObject& canvas(App& app, const std::string& name, int sortingOrder = 0, GameObject* parent = nullptr);

// An element anchored in its parent (anchors as fractions, y from the bottom).
GameObject& rect(App& app, const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                 Vector2 position, Vector2 size);
// An element of a fixed size whose centre lies `position` from its parent's centre.
GameObject& centred(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size);
// An element of a fixed size placed from one anchor point of its parent (for example {0, 1}, the
// top-left corner); `position` is the offset of the element's centre from that point.
GameObject& anchored(App& app, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                     Vector2 size);
// An element that fills its parent, less `inset` on every side.
GameObject& fill(App& app, const std::string& name, GameObject* parent, float inset = 0);

// A flat coloured rectangle behind whatever is placed in it.
Image& background(GameObject& element, Color color);
// A full-size panel of one colour filling its parent.
GameObject& panel(App& app, const std::string& name, GameObject* parent, Color color = Theme::panel());
// A panel with a title strip at its top; the strip's text is "Title".
GameObject& titledPanel(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
                        const std::string& title, Color color = Theme::panel());

struct TextStyle {
    int size = 30;
    Color color = Theme::text();
    TextAnchor align = TextAnchor::MiddleCenter;
    FontStyle style = FontStyle::Normal;
};
Text& text(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
           const std::string& value, TextStyle style = {});
// A text filling its parent.
Text& caption(App& app, const std::string& name, GameObject* parent, const std::string& value, TextStyle style = {});

Image& picture(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size, Sprite sprite,
               Color tint = Color::white());

// A button with a background colour and a caption text filling it (its object "<name> Label").
Button& button(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
               const std::string& label, Color color = Theme::accent(), int fontSize = 30);

// Adds a listener that calls fn(target) while target exists.
template <typename T, typename F>
void bind(Button& b, T& target, F fn) {
    b.onClick.AddListener([ref = Ref<T>(target), fn] {
        if (T* t = ref.get()) fn(*t);
    });
}

// A sprite of a whole texture (kept alive by the sprite).
Sprite sprite(std::shared_ptr<Texture> texture);
// A flat sprite of one colour with a one-pixel darker frame, `w` x `h` pixels.
Sprite flatSprite(Color color, int w = 32, int h = 32);
// A vertical two-colour gradient (top colour first).
Sprite gradientSprite(Color top, Color bottom, int w = 8, int h = 64);

}  // namespace bm::content::ui
