#pragma once
// The automatic layout layer over Gui (one per Gui, reached with gui.layout()).
//
// The layout pass records areas, groups and entries; at the end of that pass every tree is laid out;
// the repaint pass walks the same trees in the same order and hands each call its rectangle. When the
// calls of the two passes differ (the caller's state changed in between), mismatching calls get an empty
// rectangle at the group's corner, the Gui's mismatch counter rises and a warning is reported; the next
// frame lays out afresh.
//
// Rules: a group lays out its children along its direction; the space between two neighbours is the
// larger of their facing margins, and a group's edges are its style's padding (child margins at the
// edges are not added). Space(px) is a fixed gap in the group's direction. Spare room goes first to
// FlexibleSpace entries (shared equally), else equally to entries that stretch (style stretchWidth /
// stretchHeight or ExpandWidth / ExpandHeight; a group stretches when a child does). Across the
// direction, stretching children fill the group; others keep their own size, aligned to the start.
// Width(w) / Height(h) fix a size; a style's fixedWidth / fixedHeight do the same. An area lays its
// content out vertically inside its rectangle; so do windows (within the window style's padding) and
// scroll views (content at least as large as the visible part). Calls outside any area share one
// top-level vertical group covering the screen, per beginCall.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GuiContent.h"
#include "platform/gui/GuiLayoutOption.h"
#include "platform/gui/GuiMatrix.h"
#include "platform/gui/GuiStyle.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

class Gui;

class GuiLayout {
public:
    using Options = std::initializer_list<GuiLayoutOption>;

    explicit GuiLayout(Gui& gui);
    GuiLayout(const GuiLayout&) = delete;
    GuiLayout& operator=(const GuiLayout&) = delete;

    static GuiLayoutOption Width(float w) { return {GuiLayoutOption::Type::Width, w}; }
    static GuiLayoutOption Height(float h) { return {GuiLayoutOption::Type::Height, h}; }
    static GuiLayoutOption MinWidth(float w) { return {GuiLayoutOption::Type::MinWidth, w}; }
    static GuiLayoutOption MaxWidth(float w) { return {GuiLayoutOption::Type::MaxWidth, w}; }
    static GuiLayoutOption MinHeight(float h) { return {GuiLayoutOption::Type::MinHeight, h}; }
    static GuiLayoutOption MaxHeight(float h) { return {GuiLayoutOption::Type::MaxHeight, h}; }
    static GuiLayoutOption ExpandWidth(bool on) { return {GuiLayoutOption::Type::ExpandWidth, on ? 1.0f : 0.0f}; }
    static GuiLayoutOption ExpandHeight(bool on) { return {GuiLayoutOption::Type::ExpandHeight, on ? 1.0f : 0.0f}; }

    void BeginArea(Rect rect);
    void BeginArea(Rect rect, const GuiContent& content, const GuiStyle& style);
    void EndArea();
    void BeginHorizontal(Options options = {});
    void BeginHorizontal(const GuiStyle& style, Options options = {});
    void EndHorizontal();
    void BeginVertical(Options options = {});
    void BeginVertical(const GuiStyle& style, Options options = {});
    void EndVertical();
    Vector2 BeginScrollView(Vector2 scrollPosition, Options options = {});
    Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                            Options options = {});
    void EndScrollView();

    void Label(const GuiContent& content, Options options = {});
    void Label(const GuiContent& content, const GuiStyle& style, Options options = {});
    bool Button(const GuiContent& content, Options options = {});
    bool Button(const GuiContent& content, const GuiStyle& style, Options options = {});
    void Box(const GuiContent& content, Options options = {});
    void Box(const GuiContent& content, const GuiStyle& style, Options options = {});
    std::string TextField(const std::string& text, int maxLength = -1, Options options = {});
    std::string TextField(const std::string& text, int maxLength, const GuiStyle& style, Options options = {});
    float HorizontalSlider(float value, float leftValue, float rightValue, Options options = {});
    void Space(float pixels);
    void FlexibleSpace();
    // A rectangle of the layout for drawing with the plain calls (DrawTexture and the like).
    Rect GetRect(const GuiContent& content, const GuiStyle& style, Options options = {});
    // The rectangle of the last entry (zero in the layout pass).
    Rect GetLastRect() const { return lastRect_; }

private:
    friend class Gui;

    enum class NodeType { Leaf, Space, Flexible, Group, Scroll };
    enum class LeafKind { Label, Button, Box, TextField, Slider, Rect };
    struct Node {
        NodeType type = NodeType::Leaf;
        LeafKind leaf = LeafKind::Rect;
        bool vertical = true;
        bool styled = false;
        RectOffset padding;
        RectOffset margin;
        float space = 0.0f;
        // options (negative: unset)
        float fixedW = -1, fixedH = -1, minWOpt = -1, maxWOpt = -1, minHOpt = -1, maxHOpt = -1;
        int expandW = -1, expandH = -1;
        // measured
        float minW = 0, maxW = 0, minH = 0, maxH = 0;
        int stretchW = 0, stretchH = 0;  // 0 none, 1 stretch, 2 flexible space
        // word wrap
        bool wrap = false;
        GuiContent content;
        std::shared_ptr<GuiStyle> wrapStyle;
        // scroll views
        bool alwaysH = false, alwaysV = false;
        Vector2 scroll;
        int content_ = -1;
        // placement, relative to the node's frame (its root or its scroll view's content)
        Rect rect;
        Rect absScreen;  // screen pixels, for hit testing
        Rect clip;
        bool hasClip = false;
        bool known = true;
        std::vector<int> children;
    };
    enum class RootKind { Area, Window, TopLevel };
    struct Root {
        RootKind kind = RootKind::Area;
        int node = -1;
        Vector2 origin;
        GuiMatrix matrix;
        Rect clip;
        bool hasClip = false;
        bool known = true;
    };
    struct Cursor {
        int node = -1;  // -1: a group that did not match; all its children are mismatches
        std::size_t next = 0;
    };

    // called by Gui
    void beginPass();
    void endLayoutPass();
    void beginCall();
    void closeAll();
    void beginWindowRoot(Rect windowRect, const GuiStyle& style);
    void endWindowRoot();

    bool layoutPass() const;
    int newNode(NodeType type);
    int parentForAdd();
    void applyOptions(Node& n, Options options) const;
    int addLeaf(LeafKind kind, const GuiContent& content, const GuiStyle& style, Options options);
    Rect takeLeaf(LeafKind kind);
    int takeNode(NodeType type, bool vertical);
    Cursor& currentCursor();
    void mismatch(const char* what);
    void beginGroup(bool vertical, const GuiStyle* style, Options options);
    void endGroup(bool vertical);
    void beginRoot(RootKind kind, Rect rect, const GuiStyle* style);
    void endRoot(RootKind kind);

    // layout computation
    void layoutRoot(const Root& root);
    void calcWidth(int n, bool parentVertical);
    void setHorizontal(int n, float x, float width);
    void calcHeight(int n, bool parentVertical);
    void setVertical(int n, float y, float height);
    void computeAbsolute(int n, Vector2 frameOrigin, const GuiMatrix& m, Rect clip, bool hasClip, bool known);
    void distribute(const std::vector<int>& kids, bool vertical, float start, float inner);

    Gui& gui_;
    std::vector<Node> nodes_;
    std::vector<Root> roots_;           // areas and windows, in call order
    std::map<int, int> topLevelRoots_;  // call index -> index in roots_
    std::vector<int> buildStack_;       // layout pass: open groups (node indices)
    std::vector<Cursor> cursors_;       // repaint pass
    std::vector<std::vector<int>> savedStacks_;  // stacks set aside while a root is open
    std::vector<std::vector<Cursor>> savedCursors_;
    std::size_t nextRoot_ = 0;
    int topLevelCall_ = -1;  // call index whose top-level group is open
    Rect lastRect_;
    bool warnedThisPass_ = false;
};

}  // namespace bm
