/*
 * Creates the canvases, rectangles, texts, pictures and buttons of the menus, and the flat and
 * gradient textures they can be drawn with. The helpers centred, anchored and fill all end in
 * rect, which makes the object and sets its RectTransform; the other element builders add their
 * components to what these return. A button's face goes through readableFace first, and textOn
 * then picks the label colour for the adjusted face.
 */
#include "content/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/TextContrast.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/render/Bitmap.h"

namespace bm::content::ui {

// Keeps the fill if ink reads on it even at 78 % brightness. Otherwise the label has to be light,
// so the face loses 8 % of its brightness per step until light text passes; shading it further
// only helps that text. The limit of 4.6 leaves a margin over the promised 4.5, and 30 steps bring
// a colour down to about 8 % of itself.
Color Theme::readableFace(Color fill) {
    const Color shaded(fill.r * 0.78f, fill.g * 0.78f, fill.b * 0.78f, fill.a);
    if (contrastRatio(ink(), shaded) >= 4.6f) return fill;
    Color face = fill;
    for (int i = 0; i < 30 && contrastRatio(text(), face) < 4.6f; ++i) face = Color(face.r * 0.92f, face.g * 0.92f, face.b * 0.92f, fill.a);
    return face;
}

// Both values are contrast ratios, lighter plus 0.05 over darker plus 0.05. Their product is the
// same for every fill, so one rises as the other falls. A tie goes to the light text.
Color Theme::textOn(Color fill) {
    const float l = relativeLuminance(fill);
    const float light = (relativeLuminance(text()) + 0.05f) / (l + 0.05f);
    const float dark = (l + 0.05f) / (relativeLuminance(ink()) + 0.05f);
    return light >= dark ? text() : ink();
}

GameObject& canvas(App& app, const std::string& name, int sortingOrder, GameObject* parent) {
    GameObject& g = app.createObject(name, parent);
    auto& c = g.AddComponent<Canvas>();
    c.sortingOrder = sortingOrder;
    // The whole 1920 x 1080 design stays on screen from 4:3 to 21:9; the spare width or height goes
    // to the anchors.
    c.scaleMode = CanvasScaleMode::ScaleToFit;
    c.referenceResolution = {1920.0f, 1080.0f};
    return g;
}

// With equal anchors, size is the element's own size. With anchors apart, it is added to the span
// between them: {0, 80} on anchors across the full width means as wide as the parent and 80 high.
GameObject& rect(App& app, const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                 Vector2 position, Vector2 size) {
    GameObject& g = app.createObject(name, parent);
    auto& rt = g.AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return g;
}

GameObject& centred(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size) {
    return rect(app, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

GameObject& anchored(App& app, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                     Vector2 size) {
    return rect(app, name, parent, anchor, anchor, position, size);
}

GameObject& fill(App& app, const std::string& name, GameObject* parent, float inset) {
    // An inset of 10 makes the element 20 smaller on each axis, which is 10 on every side because
    // it stays centred.
    return rect(app, name, parent, {0, 0}, {1, 1}, {0, 0}, {-2 * inset, -2 * inset});
}

Image& background(GameObject& element, Color color) {
    // An Image already on the element is recoloured, so calling this twice does not stack two of
    // them.
    if (Image* existing = element.GetComponent<Image>()) {
        existing->color = color;
        return *existing;
    }
    return element.AddComponent<Image>(color);
}

GameObject& panel(App& app, const std::string& name, GameObject* parent, Color color) {
    GameObject& g = fill(app, name, parent);
    background(g, color);
    return g;
}

GameObject& titledPanel(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
                        const std::string& title, Color color) {
    GameObject& g = centred(app, name, parent, position, size);
    background(g, color);
    // The strip is 80 high with its centre 40 below the top edge, so it ends flush with the
    // panel's top.
    GameObject& strip = rect(app, name + " Title", &g, {0, 1}, {1, 1}, {0, -40}, {0, 80});
    background(strip, Theme::panelLight());
    caption(app, "Title", &strip, title, {40, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    return g;
}

namespace {

Text& styledText(GameObject& g, const std::string& value, const TextStyle& style) {
    auto& t = g.AddComponent<Text>(value);
    t.fontSize = style.size;
    t.color = style.color;
    t.alignment = style.align;
    t.fontStyle = style.style;
    // Texts let the pointer through, so a caption that covers a button does not take its clicks.
    t.raycastTarget = false;
    return t;
}

}  // namespace

Text& text(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
           const std::string& value, TextStyle style) {
    return styledText(centred(app, name, parent, position, size), value, style);
}

Text& caption(App& app, const std::string& name, GameObject* parent, const std::string& value, TextStyle style) {
    return styledText(fill(app, name, parent), value, style);
}

Image& picture(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size, Sprite s,
               Color tint) {
    GameObject& g = centred(app, name, parent, position, size);
    auto& img = g.AddComponent<Image>(std::move(s), tint);
    img.raycastTarget = false;
    return img;
}

Button& button(App& app, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
               const std::string& label, Color color, int fontSize) {
    GameObject& g = centred(app, name, parent, position, size);
    // A white face tinted by the colour: without a picture of its own a button is drawn on the
    // skin's grey, which would darken every colour.
    static const Sprite face = flatSprite(Color::white(), 16, 16);
    const Color readable = Theme::readableFace(color);
    // One white sprite serves all buttons because the colour lies in the tint, which also colours
    // the sprite's frame, at 60 % of the face.
    g.AddComponent<Image>(face, readable);
    auto& b = g.AddComponent<Button>();
    caption(app, name + " Label", &g, label, {fontSize, Theme::textOn(readable), TextAnchor::MiddleCenter, FontStyle::Bold});
    return b;
}

Sprite sprite(std::shared_ptr<Texture> texture) {
    Sprite s;
    s.texture = texture->ref();
    s.rect = Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    // The pointer is moved last, since the lines above still read the texture through it.
    s.owner = std::move(texture);
    return s;
}

// The frame overwrites the outermost pixels, so w and h must be at least 1.
Sprite flatSprite(Color color, int w, int h) {
    Bitmap b(w, h, Color32(color));
    const Color32 frame(Color(color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a));
    for (int x = 0; x < w; ++x) {
        b.set(x, 0, frame);
        b.set(x, h - 1, frame);
    }
    for (int y = 0; y < h; ++y) {
        b.set(0, y, frame);
        b.set(w - 1, y, frame);
    }
    return sprite(Texture::create(std::move(b)));
}

Sprite gradientSprite(Color top, Color bottom, int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        // Runs from 0 in the first row to 1 in the last, 63 / 63 for a height of 64. A single row
        // would divide by zero, so it takes the top colour.
        const float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
        const Color32 c(Color::Lerp(top, bottom, t));
        for (int x = 0; x < w; ++x) b.set(x, y, c);
    }
    return sprite(Texture::create(std::move(b)));
}

}  // namespace bm::content::ui
