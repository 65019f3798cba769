/*
 * Fills a skin with its default look and finds styles by name. The constructor runs applyDefaults,
 * so a new skin is complete before a caller changes it. Lookup goes through pointers to the skin's
 * own members, so what FindStyle returns can be edited in place and lives no longer than the skin.
 */
#include "platform/gui/GuiSkin.h"

#include <cctype>

namespace bm {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast to unsigned char matters: tolower is undefined for negative char values, which
    // bytes above 127 can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

GuiSkin::GuiSkin() { applyDefaults(); }

GuiSkin GuiSkin::makeDefault() { return GuiSkin(); }

std::vector<GuiStyle*> GuiSkin::builtIns() {
    return {&box, &label, &button, &textField, &window, &horizontalSlider, &horizontalSliderThumb,
            &horizontalScrollbar, &horizontalScrollbarThumb, &verticalScrollbar, &verticalScrollbarThumb, &scrollView};
}

GuiStyle* GuiSkin::FindStyle(std::string_view name) {
    // Built-in styles are searched first, so a custom style that shares a built-in's name is not
    // reached here. The comparison uses each style's current name, so renaming a built-in changes
    // what finds it.
    for (GuiStyle* s : builtIns())
        if (equalsIgnoreCase(s->name, name)) return s;
    // A pointer into customStyles is invalidated when the vector reallocates, so don't hold it
    // while adding styles.
    for (GuiStyle& s : customStyles)
        if (equalsIgnoreCase(s.name, name)) return &s;
    return nullptr;
}

const GuiStyle* GuiSkin::FindStyle(std::string_view name) const {
    return const_cast<GuiSkin*>(this)->FindStyle(name);
}

void GuiSkin::applyDefaults() {
    GuiSkin& s = *this;
    const Color text(0.9f, 0.9f, 0.9f, 1.0f);
    const Color bright = Color::white();
    // Sets text colours only. Styles that skip this helper, such as the sliders and scrollbars,
    // keep the black of GuiStyleState.
    auto colours = [&](GuiStyle& st) {
        st.normal.textColor = text;
        st.hover.textColor = bright;
        st.active.textColor = bright;
        st.focused.textColor = bright;
    };
    s.box = GuiStyle("box");
    colours(s.box);
    s.box.padding = {4, 4, 4, 4};
    s.box.margin = {4, 4, 4, 4};
    s.box.alignment = TextAnchor::UpperCenter;

    s.label = GuiStyle("label");
    colours(s.label);
    // RectOffset takes left, right, top, bottom, so this is 1 above the text and 2 below.
    s.label.padding = {2, 2, 1, 2};
    s.label.margin = {4, 4, 4, 4};
    s.label.wordWrap = true;

    s.button = GuiStyle("button");
    colours(s.button);
    s.button.padding = {6, 6, 3, 3};
    s.button.margin = {4, 4, 4, 4};
    s.button.alignment = TextAnchor::MiddleCenter;

    s.textField = GuiStyle("textfield");
    colours(s.textField);
    s.textField.padding = {3, 3, 3, 3};
    s.textField.margin = {4, 4, 4, 4};
    s.textField.clipping = TextClipping::Clip;

    s.window = GuiStyle("window");
    colours(s.window);
    s.window.padding = {8, 8, 20, 8};  // the title bar sits in the top padding
    s.window.alignment = TextAnchor::UpperCenter;

    s.horizontalSlider = GuiStyle("horizontalslider");
    s.horizontalSlider.fixedHeight = 12.0f;
    s.horizontalSlider.margin = {4, 4, 4, 4};
    s.horizontalSliderThumb = GuiStyle("horizontalsliderthumb");
    s.horizontalSliderThumb.fixedWidth = 10.0f;
    s.horizontalSliderThumb.fixedHeight = 12.0f;

    s.horizontalScrollbar = GuiStyle("horizontalscrollbar");
    // Only the thickness is fixed; the length along the bar stays 0, meaning not fixed.
    s.horizontalScrollbar.fixedHeight = 15.0f;
    s.horizontalScrollbarThumb = GuiStyle("horizontalscrollbarthumb");
    s.verticalScrollbar = GuiStyle("verticalscrollbar");
    s.verticalScrollbar.fixedWidth = 15.0f;
    s.verticalScrollbarThumb = GuiStyle("verticalscrollbarthumb");
    s.scrollView = GuiStyle("scrollview");
    s.scrollView.margin = {4, 4, 4, 4};
}

}  // namespace bm
