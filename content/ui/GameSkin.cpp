/*
 * Builds an immediate-mode skin whose backgrounds are small flat textures made at run time.
 * gameSkin allocates one holder for the skin and its sprites, passes each new sprite through keep
 * to get the reference that a style stores, and returns a pointer to the skin that shares
 * ownership of the whole holder. The font size and the paddings go through scaled, while the
 * border widths stay fixed.
 */
#include "content/ui/GameSkin.h"

#include <vector>

#include "content/ui/Widgets.h"
#include "platform/gui/GuiSkin.h"

namespace bm::content::ui {

namespace {

// The skin and the textures its styles name, kept together.
struct SkinWithTextures {
    GuiSkin skin;
    std::vector<Sprite> pictures;
};

// The stored sprite owns the texture, and the caller gets a copy of the reference, so later growth
// of the vector does not disturb it.
TextureRef keep(SkinWithTextures& s, Sprite sprite) {
    s.pictures.push_back(std::move(sprite));
    return s.pictures.back().texture;
}

int scaled(float scale, int size) { return std::max(8, static_cast<int>(static_cast<float>(size) * scale + 0.5f)); }

}  // namespace

std::shared_ptr<GuiSkin> gameSkin(float scale) {
    auto holder = std::make_shared<SkinWithTextures>();
    SkinWithTextures& h = *holder;
    GuiSkin& s = h.skin;
    s.defaultFontSize = scaled(scale, 30);
    const auto pad = [&](int v) { return scaled(scale, v); };

    const TextureRef panel = keep(h, flatSprite(Theme::panel(), 16, 16));
    // A window is a dialog over another screen: its panel is opaque, so nothing behind it shows
    // through between its controls.
    Color windowColour = Theme::panel();
    windowColour.a = 1.0f;
    const TextureRef windowPanel = keep(h, flatSprite(windowColour, 16, 16));
    const TextureRef panelLight = keep(h, flatSprite(Theme::panelLight(), 16, 16));
    const TextureRef accent = keep(h, flatSprite(Theme::accent(), 16, 16));
    const TextureRef accentHover = keep(h, flatSprite(Color(1.0f, 0.74f, 0.30f, 1), 16, 16));
    const TextureRef accentDown = keep(h, flatSprite(Theme::accentPressed(), 16, 16));
    const TextureRef field = keep(h, flatSprite(Color(0.04f, 0.05f, 0.07f, 1), 16, 16));
    const TextureRef thumb = keep(h, flatSprite(Theme::accent(), 16, 16));

    // Sets all four states alike, so the text keeps its colour under the pointer, while pressed
    // and with focus.
    auto text = [](GuiStyle& st, Color c) { st.normal.textColor = st.hover.textColor = st.active.textColor = st.focused.textColor = c; };

    s.box.normal.background = panel;
    text(s.box, Theme::text());
    s.box.padding = {pad(12), pad(12), pad(10), pad(10)};
    s.box.alignment = TextAnchor::UpperCenter;

    text(s.label, Theme::text());
    s.label.padding = {pad(4), pad(4), pad(2), pad(2)};
    s.label.alignment = TextAnchor::MiddleLeft;

    s.button.normal.background = accent;
    s.button.hover.background = accentHover;
    s.button.active.background = accentDown;
    s.button.focused.background = accent;
    text(s.button, Theme::textOn(Theme::accent()));  // dark on the orange face
    s.button.fontStyle = FontStyle::Bold;
    s.button.alignment = TextAnchor::MiddleCenter;
    s.button.padding = {pad(10), pad(10), pad(8), pad(8)};

    s.textField.normal.background = field;
    s.textField.focused.background = field;
    s.textField.hover.background = field;
    text(s.textField, Theme::text());
    s.textField.alignment = TextAnchor::MiddleLeft;
    s.textField.padding = {pad(10), pad(10), pad(6), pad(6)};

    s.window.normal.background = windowPanel;
    s.window.focused.background = windowPanel;
    text(s.window, Theme::gold());
    s.window.fontStyle = FontStyle::Bold;
    s.window.alignment = TextAnchor::UpperCenter;
    // The large top padding keeps the contents clear of the title, which is drawn at the upper
    // centre.
    s.window.padding = {pad(16), pad(16), pad(56), pad(16)};

    s.horizontalSlider.normal.background = panelLight;
    s.horizontalSliderThumb.normal.background = thumb;
    s.horizontalSliderThumb.hover.background = accentHover;
    s.verticalScrollbar.normal.background = panelLight;
    s.verticalScrollbarThumb.normal.background = thumb;
    s.horizontalScrollbar.normal.background = panelLight;
    s.horizontalScrollbarThumb.normal.background = thumb;
    // The one-pixel frames of the pictures stay one pixel wide however large the control is.
    for (GuiStyle* st : {&s.box, &s.button, &s.textField, &s.window})
        st->border = {2, 2, 2, 2};
    // This pointer addresses the skin but counts references on the holder, so the sprites and
    // their textures live until its last copy is gone. Owning the skin alone would leave its
    // styles naming freed textures.
    return std::shared_ptr<GuiSkin>(holder, &holder->skin);
}

}  // namespace bm::content::ui
