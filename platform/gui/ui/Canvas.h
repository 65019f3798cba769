#pragma once
// The root of a tree of UI elements. In the GUI passes a canvas walks its active objects in
// hierarchy order (a parent before its children, earlier siblings first) and draws each element into
// the App's draw list, so later elements lie on top; canvases with a higher sortingOrder lie above
// lower ones. Pointer input goes through the GUI's rule for controls: a click reaches the top-most
// button, slider, input field or scroll bar under the pointer. Listeners of clicks and value changes
// run after the canvas has been drawn, in the same GUI pass, so they may change the tree freely.
//
// Scaling: ConstantPixelSize draws one canvas unit per `scaleFactor` pixels; ScaleWithScreenSize
// scales the reference resolution to the screen, blending width and height by matchWidthOrHeight
// (0 width, 1 height) as engines do; ScaleToFit takes the smaller of the two ratios, so the whole
// reference rectangle is on screen at any size and aspect ratio (the canvas grows in the other
// direction, where anchored elements spread out).
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

class GameObject;
class RectTransform;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize, ScaleToFit };

class Canvas : public Component {
public:
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.5f;

    // Pixels per canvas unit for the App's current screen.
    float scale() const;
    // The canvas's size in canvas units.
    Vector2 size() const;
    // The GUI rectangle (canvas units, y down) where an element of this canvas lies this frame, or
    // an empty rectangle when it is not under this canvas.
    Rect rectOf(const GameObject& element) const;
    // The same in screen pixels (y down).
    Rect screenRectOf(const GameObject& element) const;

    void OnGUI() override;

private:
    struct Walk;
    void walk(Walk& w, GameObject& node, Rect parentRect);
    bool placeChild(GameObject& child, Rect parentRect, Rect& out) const;
    std::vector<std::function<void()>> pending_;
};

}  // namespace bm
