/*
 * Draws a tree of UI objects through the immediate-mode Gui and answers where an element lies.
 * OnGUI and rectOf both use the recursive walk, so drawing and lookup share the same placement
 * rules: each node gets a rectangle, draws its own components, then places its children.
 * Rectangles are in canvas units, and scale() turns them into pixels. Clicks and edits met during
 * a repaint walk are queued in pending_ and run after it, so handlers cannot change the tree while
 * it is being traversed.
 */
#include "platform/gui/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/GridLayoutGroup.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/ScrollRect.h"
#include "platform/gui/ui/Slider.h"
#include "platform/gui/ui/Text.h"
#include "platform/input/Input.h"

namespace bm {

struct Canvas::Walk {
    Gui& gui;
    bool repaint;
    // Set while looking up one element's rectangle instead of drawing.
    const GameObject* target = nullptr;
    // In canvas units, and meaningful only once foundIt is set.
    Rect found;
    bool foundIt = false;
};

// The screen size is raised to at least 1 so that the logarithm and the ratios stay usable.
float Canvas::scale() const {
    const Screen& s = app().screen();
    if (scaleMode == CanvasScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 && referenceResolution.y > 0) {
        float lw = std::log2(static_cast<float>(std::max(1, s.width)) / referenceResolution.x);
        float lh = std::log2(static_cast<float>(std::max(1, s.height)) / referenceResolution.y);
        float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        // Blending logarithms gives a weighted geometric mean, so doubling one axis and halving
        // the other cancel out at m = 0.5. With a 1920 x 1080 reference on a 3840 x 1080 screen,
        // lw is 1 and lh is 0, giving 2^0.5, about 1.41.
        return std::pow(2.0f, lw + (lh - lw) * m);
    }
    if (scaleMode == CanvasScaleMode::ScaleToFit && referenceResolution.x > 0 && referenceResolution.y > 0)
        return std::min(static_cast<float>(std::max(1, s.width)) / referenceResolution.x,
                        static_cast<float>(std::max(1, s.height)) / referenceResolution.y);
    return scaleFactor > 0 ? scaleFactor : 1.0f;
}

Vector2 Canvas::size() const {
    float k = scale();
    return {static_cast<float>(app().screen().width) / k, static_cast<float>(app().screen().height) / k};
}

bool Canvas::placeChild(GameObject& child, Rect parentRect, Rect& out) const {
    if (auto* rt = child.GetComponent<RectTransform>()) out = rt->placeIn(parentRect);
    else out = parentRect;  // plain objects group their children over the parent's rectangle
    return true;
}

void Canvas::walk(Walk& w, GameObject& node, Rect rect) {
    // Skips the whole subtree, so a lookup of an inactive element finds nothing.
    if (!node.activeInHierarchy()) return;
    if (w.target == &node) {
        w.found = rect;
        w.foundIt = true;
        return;
    }
    Gui& gui = w.gui;
    const bool draw = !w.target;
    Image* image = node.GetComponent<Image>();
    Button* button = node.GetComponent<Button>();
    if (draw) {
        // The Gui's colours and enabled flag carry over between calls, so each node starts from
        // neutral values.
        gui.color = Color::white();
        gui.backgroundColor = Color::white();
        gui.enabled = true;
        if (button) {
            // A copy of the skin's style, so the sprite set below stays with this button. An image
            // without a sprite still tints the skin's background.
            GuiStyle style = gui.currentSkin().button;
            if (image && image->enabled() && image->sprite) {
                style.name = "uibutton";
                style.normal.background = style.hover.background = style.active.background = image->sprite.texture;
            }
            if (image && image->enabled()) gui.backgroundColor = image->color;
            gui.enabled = button->enabled() && button->interactable;
            gui.SetNextControlName(node.name());
            if (gui.Button(rect, "", style) && w.repaint) {
                // Queued rather than invoked here, because a handler may alter the children this
                // walk holds pointers to. The conditions are tested again at run time, as an
                // earlier action in the queue may have changed them.
                Ref<Button> target(*button);
                pending_.push_back([target] {
                    if (target && target->isActiveAndEnabled() && target->interactable) target->onClick.Invoke();
                });
            }
            gui.enabled = true;
            gui.backgroundColor = Color::white();
        } else if (image && image->enabled()) {
            Rect shown = image->filledRect(rect);
            if (shown.width > 0 && shown.height > 0) {
                gui.color = image->color;
                if (image->sprite) {
                    // Clip the picture to the filled part, drawing it whole inside the clip.
                    gui.BeginGroup(shown);
                    // Group coordinates start at the corner of shown, so the full picture is
                    // shifted back. If rect is (100, 50, 200, 20) and shown is its right half, the
                    // picture goes at (-100, 0) with its full 200 width.
                    gui.DrawTexture({rect.x - shown.x, rect.y - shown.y, rect.width, rect.height}, image->sprite.texture,
                                    image->preserveAspect ? ScaleMode::ScaleToFit : ScaleMode::StretchToFill);
                    gui.EndGroup();
                } else {
                    // A flat colour: the renderer fills "solid" boxes with their background tint.
                    static const GuiStyle solid = [] {
                        GuiStyle s("solid");
                        return s;
                    }();
                    gui.color = Color::white();
                    gui.backgroundColor = image->color;
                    gui.Box(shown, "", solid);
                    gui.backgroundColor = Color::white();
                }
                gui.color = Color::white();
            }
        }
        if (Slider* slider = node.GetComponent<Slider>(); slider && slider->enabled()) {
            gui.enabled = slider->interactable;
            gui.SetNextControlName(node.name());
            float v = gui.HorizontalSlider(rect, slider->value(), slider->minValue, slider->maxValue);
            gui.enabled = true;
            // The new value is queued, so the slider keeps its old value until the walk ends.
            if (w.repaint && v != slider->value()) {
                Ref<Slider> target(*slider);
                pending_.push_back([target, v] {
                    if (target) target->setValue(v);
                });
            }
        }
        if (InputField* field = node.GetComponent<InputField>(); field && field->enabled()) {
            const std::string name = field->controlName();
            if (w.repaint) {
                int request = field->takeFocusRequest();
                // A negative request clears the focus only if this field holds it, so it cannot
                // take the focus from another control.
                if (request > 0) gui.FocusControl(name);
                else if (request < 0 && gui.GetNameOfFocusedControl() == name) gui.FocusControl("");
            }
            GuiStyle style = gui.currentSkin().textField;
            style.fontSize = field->fontSize;
            style.normal.textColor = style.hover.textColor = style.focused.textColor = field->textColor;
            style.alignment = TextAnchor::MiddleLeft;
            gui.enabled = field->interactable;
            gui.SetNextControlName(name);
            std::string edited = gui.TextField(rect, field->text(), field->characterLimit > 0 ? field->characterLimit : -1, style);
            gui.enabled = true;
            if (w.repaint) {
                bool focused = field->interactable && gui.GetNameOfFocusedControl() == name;
                bool enter = focused && gui.input().uiKeyDown(KeyCode::Return);
                Ref<InputField> target(*field);
                // Queued on each repaint, even without an edit, so the field is also told about
                // focus and the Return key.
                pending_.push_back([target, edited, focused, enter] {
                    if (target) target->applyEdit(edited, focused, enter);
                });
                // Tests the text from before this pass's edit, which has not been applied yet.
                if (field->text().empty() && !focused && !field->placeholder.empty()) {
                    GuiStyle ph = style;
                    ph.name = "placeholder";
                    ph.normal.textColor = Color(field->textColor.r, field->textColor.g, field->textColor.b, 0.5f);
                    gui.Label(rect, field->placeholder, ph);
                }
            }
        }
        // Comes after the other components, so text on the same object is drawn over them.
        if (Text* text = node.GetComponent<Text>(); text && text->enabled()) {
            GuiStyle style("uitext");
            style.normal.textColor = text->color;
            style.fontSize = text->fontSize;
            style.fontStyle = text->fontStyle;
            style.alignment = text->alignment;
            style.wordWrap = text->wordWrap;
            gui.Label(rect, text->displayText(), style);
        }
    }

    // Children: a scroll container clips them and moves its content; a grid places them in cells.
    ScrollRect* scroll = node.GetComponent<ScrollRect>();
    if (scroll && !scroll->enabled()) scroll = nullptr;
    GridLayoutGroup* grid = node.GetComponent<GridLayoutGroup>();
    if (grid && !grid->enabled()) grid = nullptr;

    // Only active children are collected, so hidden ones leave no gap in a grid.
    std::vector<GameObject*> children;
    for (auto& c : node.children())
        if (c->activeInHierarchy()) children.push_back(c.get());
    std::vector<Rect> rects(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) placeChild(*children[i], rect, rects[i]);
    if (grid) {
        std::vector<Rect> cells = grid->cells(rect, static_cast<int>(children.size()));
        // Replaces the children's own placement; cells() must return at least one rectangle per
        // active child.
        for (std::size_t i = 0; i < children.size(); ++i) rects[i] = cells[i];
    }
    // A grid that fits its content grows downwards from its top edge (its parent walks it first).
    auto fitted = [&](GameObject& child, Rect r) {
        if (auto* g = child.GetComponent<GridLayoutGroup>(); g && g->enabled() && g->fitContentHeight) {
            int n = 0;
            for (auto& cc : child.children())
                if (cc->activeInHierarchy()) ++n;
            // Counts active children just as the walk of that grid will, so the height matches the
            // cells it lays out. The canvas's own root rectangle does not pass through here.
            r.height = g->preferredHeight(r.width, n);
        }
        return r;
    };

    for (std::size_t i = 0; i < children.size(); ++i) {
        GameObject& child = *children[i];
        Rect r = fitted(child, rects[i]);
        // Only the designated content object scrolls; other children of the container are placed
        // as usual.
        if (scroll && scroll->content && &scroll->content->gameObject() == &child) {
            // The content starts at the viewport's top-left corner; the scroll view moves it.
            r = {rect.x, rect.y, r.width, r.height};
            Rect view = r;
            // An axis that may not scroll is capped to the viewport, less 15 for the other axis's
            // bar, the thickness in the default skin. A 400 x 500 content in a 300 x 200 viewport
            // with horizontal off gets a view width of 285. The height check then uses this
            // narrowed width, and the content itself is still walked at its full size r.
            if (!scroll->horizontal) view.width = std::min(view.width, rect.width - (view.height > rect.height ? 15.0f : 0.0f));
            if (!scroll->vertical) view.height = std::min(view.height, rect.height - (view.width > rect.width ? 15.0f : 0.0f));
            if (draw) {
                Vector2 pos = gui.BeginScrollView(rect, scroll->scrollPosition, view);
                if (w.repaint) scroll->scrollPosition = pos;
                walk(w, child, r);
                gui.EndScrollView();
            } else {
                // No scroll view is open during a lookup, so the offset is subtracted by hand:
                // content at y = 100 scrolled by 30 is reported at 70.
                walk(w, child, {r.x - scroll->scrollPosition.x, r.y - scroll->scrollPosition.y, r.width, r.height});
            }
            continue;
        }
        walk(w, child, r);
        if (w.foundIt) return;
    }
}

void Canvas::OnGUI() {
    // A canvas inside another canvas is drawn by the outer one.
    for (GameObject* p = gameObject().parent(); p; p = p->parent())
        if (auto* outer = p->GetComponent<Canvas>(); outer && outer->isActiveAndEnabled()) return;
    Gui& g = gui();
    g.depth = -sortingOrder;
    float k = scale();
    // Everything below is laid out in canvas units; this matrix scales it to pixels.
    g.matrix = GuiMatrix::TRS({0.0f, 0.0f}, {k, k});
    Walk w{g, g.isRepaint(), nullptr, {}, false};
    Vector2 sz = size();
    Rect root{0, 0, sz.x, sz.y};
    pending_.clear();
    walk(w, gameObject(), root);
    // Restored so that GUI code running afterwards does not inherit the canvas scale.
    g.matrix = GuiMatrix::identity();
    if (!w.repaint) return;
    // Moved to a local first, so an action that reaches pending_ cannot disturb the list being
    // run.
    auto run = std::move(pending_);
    pending_.clear();
    for (auto& f : run) f();
}

// With a target set, the walk neither draws nor queues anything, which is why the const_cast
// leaves the canvas unchanged. Returns an empty rectangle if the element is inactive or not under
// this canvas. Clipping is ignored, so content scrolled out of view still reports its position.
Rect Canvas::rectOf(const GameObject& element) const {
    Walk w{const_cast<Canvas*>(this)->gui(), false, &element, {}, false};
    Vector2 sz = size();
    const_cast<Canvas*>(this)->walk(w, gameObject(), {0, 0, sz.x, sz.y});
    return w.foundIt ? w.found : Rect{};
}

// Applies the same pure scale as OnGUI's matrix, so the result is in screen pixels: at scale 1.5,
// x = 100 becomes 150.
Rect Canvas::screenRectOf(const GameObject& element) const {
    Rect r = rectOf(element);
    float k = scale();
    return {r.x * k, r.y * k, r.width * k, r.height * k};
}

}  // namespace bm
