#pragma once
// The output of a GUI repaint pass: one entry per drawn control, in drawing order (back to front).
// The renderer draws it; tests read it.
//
// Coordinates: `rect` is in GUI coordinates (what the caller passed, with group, window, area and
// scroll offsets applied: the reference canvas when a scaling matrix is set); `screenRect` is the same
// rectangle through the GUI matrix, in screen pixels with y down. `clipRect` is in screen pixels; an
// entry with `clipped` set must be scissored to it (scroll views, windows, groups).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/GuiStyle.h"
#include "platform/gui/TextureRef.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

enum class DrawKind { Box, Label, Button, Texture, TextField, Slider, Window, ScrollView, Scrollbar };

const char* drawKindName(DrawKind kind);

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

struct DrawEntry {
    DrawKind kind = DrawKind::Box;
    Rect rect;
    Rect screenRect;
    Rect clipRect;
    bool clipped = false;

    std::string text;
    TextureRef image;       // content image, or the texture of DrawTexture
    TextureRef background;  // the style state's background
    ScaleMode scaleMode = ScaleMode::StretchToFill;
    Rect imageScreenRect;   // where the image lands after its scale mode (may exceed rect for crop)

    // GUI state at the call: the tint of everything, of backgrounds and of text.
    Color color = Color::white();
    Color backgroundColor = Color::white();
    Color contentColor = Color::white();
    // Resolved: the style state's text colour x color x contentColor; background tint color x backgroundColor.
    Color textColor = Color::white();
    Color backgroundTint = Color::white();

    std::string styleName;
    StyleState state = StyleState::Normal;
    int fontSize = 0;  // resolved size in GUI units (multiply by the matrix scale for pixels)
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
    TextClipping clipping = TextClipping::Overflow;
    RectOffset padding;
    RectOffset border;

    bool enabled = true;
    int depth = 0;
    int windowId = -1;        // the window drawn into, or the window's own id for Window entries
    std::string controlName;  // from SetNextControlName
    bool focused = false;     // text fields with keyboard focus

    // Sliders: the value and the thumb; scroll views and scrollbars: the scroll position, content size.
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    Rect thumbRect;  // GUI coordinates
    TextureRef thumbBackground;  // sliders: the thumb style's picture, if its skin has one
    Vector2 scrollPosition;
    Vector2 contentSize;
    bool vertical = false;  // scrollbars
};

class DrawList {
public:
    std::vector<DrawEntry> entries;

    void clear() { entries.clear(); }
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }
    const DrawEntry& operator[](std::size_t i) const { return entries[i]; }

    // The first entry of the kind whose text equals `text`; null when none.
    const DrawEntry* find(DrawKind kind, std::string_view text) const;
    // The first entry of the kind whose text contains `part`.
    const DrawEntry* findContaining(DrawKind kind, std::string_view part) const;
    // The first entry of any kind with this text.
    const DrawEntry* findText(std::string_view text) const;
    std::vector<const DrawEntry*> findAll(DrawKind kind) const;
    std::vector<const DrawEntry*> findAll(DrawKind kind, std::string_view text) const;
    std::size_t count(DrawKind kind) const;
    // A readable dump for failure messages: one line per entry.
    std::string describe() const;
};

}  // namespace bm
