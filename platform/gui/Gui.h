#pragma once
// The immediate-mode GUI of one App.
//
// Frame: beginFrame() reads this frame's input, then two passes run every component's OnGUI:
// beginPass(EventType::Layout) ... endPass(), then beginPass(EventType::Repaint) ... endPass(). The
// lead's frame loop wraps each component's OnGUI in beginCall(depth) / endCall(), which resets the GUI
// state (colours, enabled, matrix, skin) as engines do and gives each call its own top-level layout.
//
// Layout pass: nothing is drawn and controls return their inputs unchanged (Button false); the layout
// layer records its groups and entries, and interactive controls record where they are so the repaint
// pass can tell which one is top-most under the mouse.
//
// Repaint pass: controls are drawn into the draw list and react to input. Input rule: a Button returns
// true when, this frame, the left mouse button was released inside its rectangle and the press that
// this release ends went down inside it too (in this frame or an earlier one), the control is enabled,
// both points lie inside the current clip, and no control recorded above it (in the layout pass) covers
// the points. "Above" means: windows above non-window controls, windows by their z-order, then the
// lower GUI depth, then the later control. Text fields take keyboard focus on a press inside them and
// lose it on a press that lands on no text field; sliders and scrollbars follow the mouse while the
// press that began on them is held. A press inside a window brings it to the front.
//
// Coordinates: rectangles are GUI coordinates relative to the current group, window, area or scroll
// view; `matrix` maps GUI coordinates to screen pixels. Mouse positions come from Input in screen pixels
// (y down) and are mapped back through the inverse of the matrix in force at each control.
//
// Depth: lower depth draws on top. The draw list is ordered back to front: non-window entries by
// descending depth, then windows by z-order (stable within equal keys).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/DrawList.h"
#include "platform/gui/Font.h"
#include "platform/gui/GuiContent.h"
#include "platform/gui/GuiLayout.h"
#include "platform/gui/GuiMatrix.h"
#include "platform/gui/GuiSkin.h"
#include "platform/gui/GuiStyle.h"
#include "platform/gui/TextureRef.h"
#include "platform/input/Input.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

enum class EventType { Layout, Repaint };

class Gui {
public:
    // The font is loaded once; a missing file falls back to Font::approximate() with a warning.
    explicit Gui(Input& input, const std::string& fontPath = Font::kDefaultPath);
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;
    ~Gui();

    // ---- state (reset by beginCall) ----
    Color color = Color::white();
    Color backgroundColor = Color::white();
    Color contentColor = Color::white();
    bool enabled = true;
    int depth = 0;
    GuiMatrix matrix;
    std::shared_ptr<GuiSkin> skin;  // null: the default skin

    // ---- frame and passes ----
    void beginFrame();
    void beginPass(EventType type);
    void endPass();
    void beginCall(int depth = 0);
    int endCall();  // closes what the call left open (with a warning) and returns the depth it set
    EventType eventType() const { return eventType_; }
    bool isLayout() const { return inPass_ && eventType_ == EventType::Layout; }
    bool isRepaint() const { return inPass_ && eventType_ == EventType::Repaint; }
    // The last repaint pass's output (cleared by beginFrame).
    const DrawList& drawList() const { return drawList_; }

    // ---- controls ----
    void Box(Rect rect, const GuiContent& content);
    void Box(Rect rect, const GuiContent& content, const GuiStyle& style);
    void Label(Rect rect, const GuiContent& content);
    void Label(Rect rect, const GuiContent& content, const GuiStyle& style);
    bool Button(Rect rect, const GuiContent& content);
    bool Button(Rect rect, const GuiContent& content, const GuiStyle& style);
    // A null texture draws nothing. imageAspect 0 uses the texture's own aspect.
    void DrawTexture(Rect rect, TextureRef texture, ScaleMode mode = ScaleMode::StretchToFill, bool alphaBlend = true,
                     float imageAspect = 0.0f);
    // maxLength < 0: unlimited; longer text is cut to maxLength characters. Single line: Return is ignored.
    std::string TextField(Rect rect, const std::string& text, int maxLength = -1);
    std::string TextField(Rect rect, const std::string& text, int maxLength, const GuiStyle& style);
    float HorizontalSlider(Rect rect, float value, float leftValue, float rightValue);
    float HorizontalSlider(Rect rect, float value, float leftValue, float rightValue, const GuiStyle& slider,
                           const GuiStyle& thumb);
    // Draws the window frame and calls func(id) with coordinates relative to the window's top-left;
    // the layout layer inside lays out within the window style's padding. Returns the rectangle.
    Rect Window(int id, Rect rect, const std::function<void(int)>& func, const GuiContent& title);
    Rect Window(int id, Rect rect, const std::function<void(int)>& func, const GuiContent& title, const GuiStyle& style);
    void BringWindowToFront(int id);
    void FocusWindow(int id) { BringWindowToFront(id); }
    // Groups move the origin to rect's corner and clip to it.
    void BeginGroup(Rect rect);
    void BeginGroup(Rect rect, const GuiContent& content, const GuiStyle& style);
    void EndGroup();
    // Content coordinates are those of viewRect; the returned scroll position is clamped to the content
    // and includes this frame's wheel (over the innermost view under the mouse) and scrollbar drags.
    Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal = false,
                            bool alwaysShowVertical = false);
    void EndScrollView();

    // ---- focus ----
    void SetNextControlName(std::string name) { nextControlName_ = std::move(name); }
    // An empty name clears the keyboard focus.
    void FocusControl(const std::string& name);
    std::string GetNameOfFocusedControl() const;

    // ---- styles and text ----
    const GuiSkin& currentSkin() const;
    // A style of the current skin by name (case-insensitive); the empty style, with a warning, if missing.
    const GuiStyle& style(std::string_view name);
    const Font& fontFor(const GuiStyle& style) const;
    int fontSizeFor(const GuiStyle& style) const;
    const Font& defaultFont() const { return *font_; }
    Vector2 CalcSize(const GuiContent& content, const GuiStyle& style) const;
    float CalcHeight(const GuiContent& content, const GuiStyle& style, float width) const;

    // ---- input seen by the GUI ----
    const Input& input() const { return input_; }
    const std::vector<KeyEvent>& keyEvents() const { return input_.keyEvents(); }
    // The mouse in GUI coordinates through the current matrix (not relative to groups).
    Vector2 mousePosition() const;
    Vector2 screenSize() const;

    // ---- layout layer ----
    GuiLayout& layout() { return *layout_; }

    // ---- diagnostics ----
    void setWarningHandler(std::function<void(const std::string&)> handler) { warn_ = std::move(handler); }
    int warningCount() const { return warnings_; }
    int layoutMismatches() const { return layoutMismatches_; }

private:
    friend class GuiLayout;

    struct Frame {
        Vector2 origin;       // GUI coordinates of the frame's (0, 0)
        Rect clip;            // screen pixels
        bool hasClip = false;
        bool known = true;    // false inside layout scroll views during the layout pass
        enum class Kind { Group, Window, ScrollView, Area } kind = Kind::Group;
    };
    struct HitKey {
        int windowId = -1;
        int depth = 0;
        int seq = 0;
    };
    enum class HitType { Blocker, ScrollTarget };
    struct HitRecord {
        HitType type = HitType::Blocker;
        HitKey key;
        Rect screen;
        Rect clip;
        bool hasClip = false;
        bool resolved = false;
        int layoutNode = -1;
    };
    struct Click {
        Vector2 down;
        Vector2 up;
    };
    struct ScrollBars {
        bool vertical = false, horizontal = false;
        Rect visible;  // GUI coordinates relative to the frame
        Rect vbar, hbar;
    };

    // helpers
    const GuiStyle& skinStyle(const GuiStyle GuiSkin::*member) const;
    Rect toAbsolute(Rect r) const;
    const Frame& frame() const { return frames_.back(); }
    int nextSeq() { return ++seq_; }
    HitKey keyFor(int seq) const { return {currentWindow_, depth, seq}; }
    bool above(const HitKey& a, const HitKey& b) const;
    int windowRank(int id) const;
    bool occluded(Vector2 screenPoint, const HitKey& self, bool sameWindowBlocks) const;
    bool hits(Rect screenRect, Vector2 screenPoint, const HitKey& self, bool sameWindowBlocks = true) const;
    void record(HitType type, Rect screenRect, int seq);
    void recordLayout(HitType type, int node, int seq);
    void resolveLayoutRecords();
    DrawEntry& emit(DrawKind kind, Rect absRect, const GuiContent& content, const GuiStyle& style, StyleState state);
    void pushFrame(Vector2 origin, Rect clipAbsGui, Frame::Kind kind, bool known = true);
    void popFrame(Frame::Kind kind, const char* what);
    std::string takeControlName();
    ScrollBars scrollBars(Rect position, Rect viewRect, bool alwaysH, bool alwaysV) const;
    static Vector2 clampScroll(Vector2 scroll, Vector2 contentSize, Vector2 visibleSize);
    void warn(const std::string& message);
    void closeOpenFrames(const char* when);
    void sortDrawList();
    bool dragActive(const std::string& key) const { return pressHeld_ && activeDrag_ == key; }

    Input& input_;
    std::shared_ptr<Font> font_;
    std::shared_ptr<Font> boldFont_;
    std::shared_ptr<GuiSkin> defaultSkin_;
    std::unique_ptr<GuiLayout> layout_;
    std::function<void(const std::string&)> warn_;
    int warnings_ = 0;
    int layoutMismatches_ = 0;

    EventType eventType_ = EventType::Layout;
    bool inPass_ = false;
    int seq_ = 0;
    int callIndex_ = -1;
    std::vector<Frame> frames_;
    int currentWindow_ = -1;
    std::vector<HitRecord> records_;
    DrawList drawList_;

    // input of the frame (screen pixels)
    Vector2 mouse_;
    Vector2 wheel_;
    std::vector<Vector2> presses_;
    std::vector<Click> clicks_;
    bool pressHeld_ = false;
    Vector2 pressOrigin_;

    // state kept between frames
    std::string focusKey_;
    bool focusNamed_ = false;
    bool pressOnTextField_ = false;
    bool typedConsumed_ = false;
    std::uint64_t focusGainedFrame_ = 0;
    std::uint64_t focusDrawnFrame_ = 0;   // the last frame the focused field was drawn  // the frame whose typing opened the field is not typed into it
    std::string nextControlName_;
    std::string activeDrag_;
    float dragGrab_ = 0.0f;
    std::vector<int> windowOrder_;  // back to front
    std::vector<int> windowsSeen_;
};

}  // namespace bm
