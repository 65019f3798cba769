/*
 * Places GUI controls automatically in two steps over one shared call sequence. During the Layout
 * event each call adds a node to a tree kept in nodes_, and endLayoutPass then turns that tree
 * into rectangles. In the other passes the same calls walk the finished tree with cursors, take
 * the next rectangle and hand it to the matching gui_ control. This works only if the calls come
 * in the same order with the same kinds; a difference is counted as a mismatch and the entry gets
 * an empty rectangle or is skipped. Begin and end calls must pair up, because they push and pop
 * the same stacks.
 */
#include "platform/gui/GuiLayout.h"

#include <algorithm>

#include "platform/gui/Gui.h"
#include "platform/input/Utf8.h"

namespace bm {
namespace {

// Disjoint rectangles give a zero size instead of a negative one: x ranges 0..10 and 20..30 give
// x0 = 20 and x1 = 10, so the width is clamped from -10 to 0.
Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The margin side that comes first along the layout axis; together with trailing() it lets
// distribute() use one code path for rows and columns.
int leading(const RectOffset& m, bool vertical) { return vertical ? m.top : m.left; }
int trailing(const RectOffset& m, bool vertical) { return vertical ? m.bottom : m.right; }

}  // namespace

// Keeps only a reference, so gui must outlive this object.
GuiLayout::GuiLayout(Gui& gui) : gui_(gui) {}

bool GuiLayout::layoutPass() const { return gui_.eventType() == EventType::Layout; }

// ---- pass bookkeeping ----

void GuiLayout::beginPass() {
    // The tree is rebuilt only by a layout pass; the other passes keep it, since they read the
    // rectangles computed there.
    if (layoutPass()) {
        nodes_.clear();
        roots_.clear();
        topLevelRoots_.clear();
    }
    buildStack_.clear();
    cursors_.clear();
    savedStacks_.clear();
    savedCursors_.clear();
    // Areas and windows are matched to their roots by order, so the walk has to restart at the
    // first root with each pass.
    nextRoot_ = 0;
    topLevelCall_ = -1;
    lastRect_ = Rect();
    warnedThisPass_ = false;
}

// Resets the nesting state between calls but leaves nextRoot_ alone, so the area and window count
// runs on across the calls of a pass.
void GuiLayout::beginCall() {
    buildStack_.clear();
    cursors_.clear();
    savedStacks_.clear();
    savedCursors_.clear();
    topLevelCall_ = -1;
}

void GuiLayout::closeAll() {
    // One entry on buildStack_ or cursors_ is the implicit top-level root, which has no end call.
    // Only a second entry or a saved outer stack means that something was left open.
    bool open = !savedStacks_.empty() || !savedCursors_.empty() || buildStack_.size() > 1 || cursors_.size() > 1;
    if (open) gui_.warn("GUI layout groups left open; closed");
    buildStack_.clear();
    cursors_.clear();
    savedStacks_.clear();
    savedCursors_.clear();
    topLevelCall_ = -1;
}

void GuiLayout::endLayoutPass() {
    // Rectangles can only be computed now, when the trees are complete: a child added late may
    // change the size of the siblings before it.
    for (const Root& r : roots_) layoutRoot(r);
}

void GuiLayout::mismatch(const char* what) {
    // Every mismatch is counted, but only the first of a pass is reported, so one misplaced call
    // does not flood the log with the follow-up errors it causes.
    ++gui_.layoutMismatches_;
    if (!warnedThisPass_) {
        warnedThisPass_ = true;
        gui_.warn(std::string("GUI layout differs between the layout and repaint passes at ") + what);
    }
}

// ---- building (layout pass) and walking (repaint pass) ----

int GuiLayout::newNode(NodeType type) {
    // Growing nodes_ may move its elements. Callers therefore keep the returned index and take a
    // Node reference only after their last newNode call.
    nodes_.emplace_back();
    nodes_.back().type = type;
    return static_cast<int>(nodes_.size()) - 1;
}

// In the layout pass this creates a root group and records the frame it lives in. In the other
// passes it finds that root again: top-level roots by call index, areas and windows by their
// order.
void GuiLayout::beginRoot(RootKind kind, Rect rect, const GuiStyle* style) {
    const Gui::Frame& f = gui_.frame();
    if (layoutPass()) {
        int n = newNode(NodeType::Group);
        Node& node = nodes_[static_cast<std::size_t>(n)];
        node.vertical = true;
        // A root has its size imposed from outside; layoutRoot reads it back from these fields as
        // the space to divide.
        node.fixedW = rect.width;
        node.fixedH = rect.height;
        node.rect = rect;
        if (style && !style->isNone()) {
            node.styled = true;
            node.padding = style->padding;
        }
        Root root;
        root.kind = kind;
        root.node = n;
        // The frame is copied because it may have been popped by the time endLayoutPass computes
        // screen positions.
        root.origin = f.origin;
        root.matrix = gui_.matrix;
        root.clip = f.clip;
        root.hasClip = f.hasClip;
        root.known = f.known;
        roots_.push_back(root);
        if (kind == RootKind::TopLevel) {
            // Stored as an index into roots_, not as a node id, so the lookup below goes through
            // roots_ to reach the node.
            topLevelRoots_[gui_.callIndex_] = static_cast<int>(roots_.size()) - 1;
            buildStack_.push_back(n);
            return;
        }
        // An area or window lays out on its own, so the enclosing stack is set aside until
        // endRoot. It may be empty, in which case it comes back empty and the next parentForAdd
        // creates the top-level root.
        savedStacks_.push_back(std::move(buildStack_));
        buildStack_.assign(1, n);
        return;
    }
    int node = -1;
    if (kind == RootKind::TopLevel) {
        auto it = topLevelRoots_.find(gui_.callIndex_);
        if (it != topLevelRoots_.end()) node = roots_[static_cast<std::size_t>(it->second)].node;
        else mismatch("a top-level layout call");
        // The cursor is pushed even with node -1. takeNode then reports a mismatch for each entry,
        // and the begin and end calls stay balanced.
        cursors_.push_back({node, 0});
        return;
    }
    while (nextRoot_ < roots_.size() && roots_[nextRoot_].kind == RootKind::TopLevel) ++nextRoot_;
    // The root is used up only if its kind fits. On a mismatch nextRoot_ stays put, so a later
    // call of the right kind can still claim it.
    if (nextRoot_ < roots_.size() && roots_[nextRoot_].kind == kind) {
        node = roots_[nextRoot_].node;
        ++nextRoot_;
    } else {
        mismatch(kind == RootKind::Area ? "BeginArea" : "a window");
    }
    // Mirrors the saved build stack of the layout pass, so endRoot can resume the outer walk at
    // the child where it stopped.
    savedCursors_.push_back(std::move(cursors_));
    cursors_.assign(1, Cursor{node, 0});
}

void GuiLayout::endRoot(RootKind kind) {
    (void)kind;
    if (layoutPass()) {
        // Entry 0 is the root itself; further entries are groups without an end call, and they are
        // dropped together with this stack.
        if (buildStack_.size() > 1) gui_.warn("GUI layout group left open inside an area or window");
        if (savedStacks_.empty()) {
            gui_.warn("EndArea without BeginArea");
            buildStack_.clear();
            return;
        }
        // Children added from here on go to the group that was open before the area or window
        // began.
        buildStack_ = std::move(savedStacks_.back());
        savedStacks_.pop_back();
        return;
    }
    if (cursors_.size() > 1) gui_.warn("GUI layout group left open inside an area or window");
    if (savedCursors_.empty()) {
        gui_.warn("EndArea without BeginArea");
        cursors_.clear();
        return;
    }
    cursors_ = std::move(savedCursors_.back());
    savedCursors_.pop_back();
}

void GuiLayout::beginWindowRoot(Rect windowRect, const GuiStyle& style) {
    // The root starts at 0,0 because its content uses window coordinates. The window's place on
    // screen comes in later through the frame origin that beginRoot records.
    beginRoot(RootKind::Window, Rect(0.0f, 0.0f, windowRect.width, windowRect.height), &style);
}

void GuiLayout::endWindowRoot() { endRoot(RootKind::Window); }

// Returns the innermost open group and creates the top-level root on first use. That can add a
// node, so call it before newNode and before taking a Node reference.
int GuiLayout::parentForAdd() {
    if (buildStack_.empty()) {
        // The top-level group covers the screen in GUI coordinates.
        Vector2 screen = gui_.screenSize();
        Vector2 scale = gui_.matrix.scale;
        // Divides by the matrix scale, so a 1920 pixel wide screen at scale 2 gives a root 960
        // units wide. A scale of zero falls back to the screen size to avoid the division.
        Vector2 size(scale.x != 0.0f ? screen.x / scale.x : screen.x, scale.y != 0.0f ? screen.y / scale.y : screen.y);
        beginRoot(RootKind::TopLevel, Rect(Vector2::zero(), size), nullptr);
    }
    return buildStack_.back();
}

GuiLayout::Cursor& GuiLayout::currentCursor() {
    // The empty rectangle does not matter here: outside the layout pass beginRoot ignores it and
    // looks up the root that already exists.
    if (cursors_.empty()) beginRoot(RootKind::TopLevel, Rect(), nullptr);
    return cursors_.back();
}

// Values are clamped at zero because finalizeWidth reads a negative number as "option not given".
// If an option type occurs twice, the last one wins.
void GuiLayout::applyOptions(Node& n, Options options) const {
    for (const GuiLayoutOption& o : options) {
        switch (o.type) {
        case GuiLayoutOption::Type::Width: n.fixedW = std::max(0.0f, o.value); break;
        case GuiLayoutOption::Type::Height: n.fixedH = std::max(0.0f, o.value); break;
        case GuiLayoutOption::Type::MinWidth: n.minWOpt = std::max(0.0f, o.value); break;
        case GuiLayoutOption::Type::MaxWidth: n.maxWOpt = std::max(0.0f, o.value); break;
        case GuiLayoutOption::Type::MinHeight: n.minHOpt = std::max(0.0f, o.value); break;
        case GuiLayoutOption::Type::MaxHeight: n.maxHOpt = std::max(0.0f, o.value); break;
        case GuiLayoutOption::Type::ExpandWidth: n.expandW = o.value != 0.0f ? 1 : 0; break;
        case GuiLayoutOption::Type::ExpandHeight: n.expandH = o.value != 0.0f ? 1 : 0; break;
        }
    }
}

namespace {

// Applies the caller's options to a measured size; despite its name it serves heights too. A fixed
// size overrides the rest and stops stretching. Otherwise the maximum is applied after the minimum
// and wins a conflict: minOpt 80 with maxOpt 50 ends with both at 50. On return mx is not below
// mn, which distribute() relies on.
void finalizeWidth(float fixed, float minOpt, float maxOpt, int expand, float& mn, float& mx, int& stretch) {
    if (fixed >= 0.0f) {
        mn = mx = fixed;
        stretch = 0;
        return;
    }
    if (minOpt >= 0.0f) {
        mn = minOpt;
        mx = std::max(mx, mn);
    }
    if (maxOpt >= 0.0f) {
        mx = maxOpt;
        mn = std::min(mn, mx);
    }
    // Expanding raises the stretch to at least 1 and keeps a higher value; an explicit 0 turns
    // stretching off even if the style or the children asked for it.
    if (expand >= 0) stretch = expand ? std::max(stretch, 1) : 0;
    if (mx < mn) mx = mn;
}

}  // namespace

// Appends a measured control to the open group and returns its node id, which callers pass on to
// recordLayout for hit testing.
int GuiLayout::addLeaf(LeafKind kind, const GuiContent& content, const GuiStyle& style, Options options) {
    int parent = parentForAdd();
    int id = newNode(NodeType::Leaf);
    Node& n = nodes_[static_cast<std::size_t>(id)];
    n.leaf = kind;
    n.margin = style.margin;
    if (kind == LeafKind::Slider) {
        const GuiStyle& thumb = gui_.currentSkin().horizontalSliderThumb;
        float thumbW = thumb.fixedWidth > 0.0f ? thumb.fixedWidth : 10.0f;
        n.minW = thumbW;
        // A slider has no content to measure. It can shrink to the width of its thumb, prefers at
        // least 100 and takes spare width through stretchW.
        n.maxW = std::max(thumbW, 100.0f);
        n.minH = n.maxH = style.fixedHeight > 0.0f ? style.fixedHeight : 12.0f;
        n.stretchW = 1;
    } else {
        Vector2 size = gui_.CalcSize(content, style);
        n.minW = n.maxW = size.x;
        n.minH = n.maxH = size.y;
        // A fixed width in the style overrides its stretch flag, since the control could not use
        // the extra room.
        n.stretchW = style.stretchWidth && style.fixedWidth <= 0.0f ? 1 : 0;
        n.stretchH = style.stretchHeight && style.fixedHeight <= 0.0f ? 1 : 0;
        if (style.wordWrap && !content.text.empty() && style.fixedWidth <= 0.0f) {
            // Wrapped text can narrow down to nothing; its height follows the width it gets.
            n.wrap = true;
            n.minW = 0.0f;
            n.content = content;
            // Content and style are copied because calcHeight reads them in endLayoutPass, after
            // the caller's arguments may be gone.
            n.wrapStyle = std::make_shared<GuiStyle>(style);
        }
    }
    applyOptions(n, options);
    finalizeWidth(n.fixedW, n.minWOpt, n.maxWOpt, n.expandW, n.minW, n.maxW, n.stretchW);
    // For wrapped text this height is provisional; calcHeight measures again once the width is
    // known.
    finalizeWidth(n.fixedH, n.minHOpt, n.maxHOpt, n.expandH, n.minH, n.maxH, n.stretchH);
    nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
    return id;
}

// Steps to the next child of the current group and checks it against the call being made. Returns
// -1 on a mismatch, which callers must test before indexing nodes_. The vertical argument counts
// only for groups.
int GuiLayout::takeNode(NodeType type, bool vertical) {
    Cursor& c = currentCursor();
    if (c.node < 0) {
        mismatch("a layout entry");
        return -1;
    }
    const Node& parent = nodes_[static_cast<std::size_t>(c.node)];
    if (c.next >= parent.children.size()) {
        mismatch("an extra layout entry");
        return -1;
    }
    // The cursor moves on before the kind is checked, so an entry of the wrong kind is used up and
    // the calls after it can line up again.
    int id = parent.children[c.next++];
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    if (n.type != type || (type == NodeType::Group && n.vertical != vertical)) {
        mismatch("a layout entry of another kind");
        return -1;
    }
    return id;
}

Rect GuiLayout::takeLeaf(LeafKind kind) {
    int id = takeNode(NodeType::Leaf, false);
    if (id < 0) {
        lastRect_ = Rect();
        return lastRect_;
    }
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    // Another kind of control is reported but still gets the rectangle, as the entry is a leaf in
    // the right position.
    if (n.leaf != kind) mismatch("a layout control of another kind");
    lastRect_ = n.rect;
    return lastRect_;
}

void GuiLayout::beginGroup(bool vertical, const GuiStyle* style, Options options) {
    // The new group becomes both a child of the open group and the top of the build stack, so the
    // following calls add to it until endGroup.
    if (layoutPass()) {
        int parent = parentForAdd();
        int id = newNode(NodeType::Group);
        Node& n = nodes_[static_cast<std::size_t>(id)];
        n.vertical = vertical;
        if (style && !style->isNone()) {
            n.styled = true;
            n.padding = style->padding;
            n.margin = style->margin;
        }
        applyOptions(n, options);
        nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
        buildStack_.push_back(id);
        return;
    }
    int id = takeNode(NodeType::Group, vertical);
    if (id >= 0) {
        lastRect_ = nodes_[static_cast<std::size_t>(id)].rect;
        // The background is drawn here, before the children, so that they appear on top of it.
        if (style && !style->isNone()) gui_.Box(lastRect_, GuiContent(), *style);
    }
    // Pushed even when id is -1, so the matching end call has something to pop; calls inside the
    // group then find no node and get empty rectangles.
    cursors_.push_back({id, 0});
}

void GuiLayout::endGroup(bool vertical) {
    // The direction only selects the name used in messages; the group that gets closed is
    // whichever is innermost.
    const char* what = vertical ? "EndVertical" : "EndHorizontal";
    if (layoutPass()) {
        // The bottom entry is the root, which an extra end call must not remove.
        if (buildStack_.size() <= 1) {
            gui_.warn(std::string(what) + " without a matching begin");
            return;
        }
        buildStack_.pop_back();
        return;
    }
    if (cursors_.size() <= 1) {
        gui_.warn(std::string(what) + " without a matching begin");
        return;
    }
    const Cursor& c = cursors_.back();
    // Children left over mean that this pass made fewer calls than the layout pass, which takeNode
    // cannot notice by itself.
    if (c.node >= 0 && c.next < nodes_[static_cast<std::size_t>(c.node)].children.size()) mismatch(what);
    cursors_.pop_back();
}

// ---- public calls ----

void GuiLayout::BeginArea(Rect rect) { BeginArea(rect, GuiContent(), GuiStyle::none()); }

void GuiLayout::BeginArea(Rect rect, const GuiContent& content, const GuiStyle& style) {
    // Must be computed before pushFrame, because rect is relative to the frame that is still
    // current here.
    Rect abs = gui_.toAbsolute(rect);
    if (gui_.isRepaint() && (!style.isNone() || !content.text.empty() || content.image.valid()))
        gui_.emit(DrawKind::Box, abs, content, style, StyleState::Normal);
    // The frame goes first because beginRoot records the current one; the other way round, the
    // area's children would be placed relative to the outer frame.
    gui_.pushFrame(abs.position(), abs, Gui::Frame::Kind::Area);
    beginRoot(RootKind::Area, Rect(0.0f, 0.0f, rect.width, rect.height), &style);
}

void GuiLayout::EndArea() {
    // Undoes BeginArea in reverse order: first the layout root, then the frame.
    endRoot(RootKind::Area);
    gui_.popFrame(Gui::Frame::Kind::Area, "EndArea");
}

void GuiLayout::BeginHorizontal(Options options) { beginGroup(false, nullptr, options); }
void GuiLayout::BeginHorizontal(const GuiStyle& style, Options options) { beginGroup(false, &style, options); }
void GuiLayout::EndHorizontal() { endGroup(false); }
void GuiLayout::BeginVertical(Options options) { beginGroup(true, nullptr, options); }
void GuiLayout::BeginVertical(const GuiStyle& style, Options options) { beginGroup(true, &style, options); }
void GuiLayout::EndVertical() { endGroup(true); }

Vector2 GuiLayout::BeginScrollView(Vector2 scrollPosition, Options options) {
    return BeginScrollView(scrollPosition, false, false, options);
}

// A scroll view takes two nodes: the view, which is a child of the open group, and a vertical
// content group reached only through content_. Later calls add to the content group, so its size
// is independent of the view's size.
Vector2 GuiLayout::BeginScrollView(Vector2 scrollPosition, bool alwaysH, bool alwaysV, Options options) {
    if (layoutPass()) {
        int parent = parentForAdd();
        int id = newNode(NodeType::Scroll);
        int content = newNode(NodeType::Group);
        Node& n = nodes_[static_cast<std::size_t>(id)];
        n.alwaysH = alwaysH;
        n.alwaysV = alwaysV;
        // Kept in the node because computeAbsolute needs it to place the content on screen.
        n.scroll = scrollPosition;
        n.content_ = content;
        n.margin = gui_.currentSkin().scrollView.margin;
        applyOptions(n, options);
        nodes_[static_cast<std::size_t>(content)].vertical = true;
        nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
        buildStack_.push_back(content);
        gui_.takeControlName();
        gui_.recordLayout(Gui::HitType::ScrollTarget, id, gui_.nextSeq());
        // EndScrollView calls gui_.EndScrollView in both kinds of pass, so a frame is pushed here
        // although nothing is drawn.
        gui_.pushFrame(gui_.frame().origin, Rect(), Gui::Frame::Kind::ScrollView, false);
        return scrollPosition;
    }
    int id = takeNode(NodeType::Scroll, false);
    if (id < 0) {
        // Without a node an empty scroll view is still opened, and a cursor with node -1 pushed,
        // so that EndScrollView finds both.
        Vector2 s = gui_.BeginScrollView(Rect(), scrollPosition, Rect(), alwaysH, alwaysV);
        cursors_.push_back({-1, 0});
        return s;
    }
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    const Node& c = nodes_[static_cast<std::size_t>(n.content_)];
    lastRect_ = n.rect;
    // The content size comes from the layout pass; if it exceeds n.rect, the view has something to
    // scroll.
    Vector2 s = gui_.BeginScrollView(n.rect, scrollPosition, Rect(0.0f, 0.0f, c.rect.width, c.rect.height), alwaysH, alwaysV);
    cursors_.push_back({n.content_, 0});
    return s;
}

void GuiLayout::EndScrollView() {
    if (layoutPass()) {
        if (buildStack_.size() <= 1) gui_.warn("EndScrollView without a matching begin");
        else buildStack_.pop_back();
    } else {
        if (cursors_.size() <= 1) gui_.warn("EndScrollView without a matching begin");
        else cursors_.pop_back();
    }
    gui_.EndScrollView();
}

void GuiLayout::Label(const GuiContent& content, Options options) { Label(content, gui_.currentSkin().label, options); }

void GuiLayout::Label(const GuiContent& content, const GuiStyle& style, Options options) {
    // The pattern shared by the controls below: the layout pass only measures and records, and the
    // other passes take the computed rectangle and let gui_ do the work.
    if (layoutPass()) {
        gui_.takeControlName();
        addLeaf(LeafKind::Label, content, style, options);
        return;
    }
    gui_.Label(takeLeaf(LeafKind::Label), content, style);
}

bool GuiLayout::Button(const GuiContent& content, Options options) { return Button(content, gui_.currentSkin().button, options); }

bool GuiLayout::Button(const GuiContent& content, const GuiStyle& style, Options options) {
    if (layoutPass()) {
        gui_.takeControlName();
        int id = addLeaf(LeafKind::Button, content, style, options);
        // Registers the node for hit testing by id, as its rectangle is not known until
        // endLayoutPass. A button reports no click during layout.
        gui_.recordLayout(Gui::HitType::Blocker, id, gui_.nextSeq());
        return false;
    }
    return gui_.Button(takeLeaf(LeafKind::Button), content, style);
}

void GuiLayout::Box(const GuiContent& content, Options options) { Box(content, gui_.currentSkin().box, options); }

void GuiLayout::Box(const GuiContent& content, const GuiStyle& style, Options options) {
    if (layoutPass()) {
        gui_.takeControlName();
        addLeaf(LeafKind::Box, content, style, options);
        return;
    }
    gui_.Box(takeLeaf(LeafKind::Box), content, style);
}

std::string GuiLayout::TextField(const std::string& text, int maxLength, Options options) {
    return TextField(text, maxLength, gui_.currentSkin().textField, options);
}

std::string GuiLayout::TextField(const std::string& text, int maxLength, const GuiStyle& style, Options options) {
    if (layoutPass()) {
        gui_.takeControlName();
        int id = addLeaf(LeafKind::TextField, GuiContent(text), style, options);
        gui_.recordLayout(Gui::HitType::Blocker, id, gui_.nextSeq());
        // Applies the length limit in this pass too, so the caller does not briefly get a longer
        // text. A negative maxLength means no limit and must not reach the cast to size_t.
        return maxLength >= 0 ? utf8::prefix(text, static_cast<std::size_t>(maxLength)) : text;
    }
    return gui_.TextField(takeLeaf(LeafKind::TextField), text, maxLength, style);
}

float GuiLayout::HorizontalSlider(float value, float leftValue, float rightValue, Options options) {
    const GuiSkin& sk = gui_.currentSkin();
    if (layoutPass()) {
        gui_.takeControlName();
        int id = addLeaf(LeafKind::Slider, GuiContent(), sk.horizontalSlider, options);
        gui_.recordLayout(Gui::HitType::Blocker, id, gui_.nextSeq());
        // The ends may be given in reverse, and std::clamp requires lo <= hi. With leftValue 10,
        // rightValue 0 and value 12 the result is 10.
        float lo = std::min(leftValue, rightValue), hi = std::max(leftValue, rightValue);
        return std::clamp(value, lo, hi);
    }
    return gui_.HorizontalSlider(takeLeaf(LeafKind::Slider), value, leftValue, rightValue, sk.horizontalSlider,
                                 sk.horizontalSliderThumb);
}

void GuiLayout::Space(float pixels) {
    if (layoutPass()) {
        int parent = parentForAdd();
        int id = newNode(NodeType::Space);
        // Only the amount is stored; whether it counts as width or height is decided in calcWidth
        // and calcHeight from the direction of the parent.
        nodes_[static_cast<std::size_t>(id)].space = std::max(0.0f, pixels);
        nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
        return;
    }
    // Nothing is drawn, but the entry must be consumed or the next control would be matched
    // against it.
    takeNode(NodeType::Space, false);
}

void GuiLayout::FlexibleSpace() {
    if (layoutPass()) {
        int parent = parentForAdd();
        int id = newNode(NodeType::Flexible);
        nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
        return;
    }
    takeNode(NodeType::Flexible, false);
}

Rect GuiLayout::GetRect(const GuiContent& content, const GuiStyle& style, Options options) {
    if (layoutPass()) {
        // The real rectangle does not exist yet, so callers must not rely on the result during the
        // layout pass.
        addLeaf(LeafKind::Rect, content, style, options);
        return Rect();
    }
    return takeLeaf(LeafKind::Rect);
}

// ---- layout computation ----

void GuiLayout::layoutRoot(const Root& root) {
    Node& n = nodes_[static_cast<std::size_t>(root.node)];
    // Widths are settled completely before heights, because the height of wrapped text depends on
    // the width it was given. Each axis first measures from the leaves up, then assigns from the
    // root down.
    float w = n.fixedW, h = n.fixedH;
    calcWidth(root.node, true);
    setHorizontal(root.node, 0.0f, w);
    calcHeight(root.node, true);
    setVertical(root.node, 0.0f, h);
    computeAbsolute(root.node, root.origin, root.matrix, root.clip, root.hasClip, root.known);
}

// Works out the minimum, maximum and stretch of a subtree from its children up. parentVertical
// tells spacers whether width is their main axis.
void GuiLayout::calcWidth(int id, bool parentVertical) {
    Node& n = nodes_[static_cast<std::size_t>(id)];
    switch (n.type) {
    case NodeType::Leaf: return;  // measured when added
    case NodeType::Space:
        n.minW = n.maxW = parentVertical ? 0.0f : n.space;
        n.stretchW = 0;
        return;
    case NodeType::Flexible:
        n.minW = n.maxW = 0.0f;
        // The value 2 outranks the 1 of ordinary stretching controls, so in a row a flexible space
        // takes the spare width ahead of them.
        n.stretchW = parentVertical ? 0 : 2;
        return;
    case NodeType::Scroll: {
        calcWidth(n.content_, true);
        const Node& c = nodes_[static_cast<std::size_t>(n.content_)];
        const GuiStyle& vbar = gui_.currentSkin().verticalScrollbar;
        float bw = vbar.fixedWidth > 0.0f ? vbar.fixedWidth : 15.0f;
        Node& s = nodes_[static_cast<std::size_t>(id)];
        // A view can shrink to nothing because its content scrolls; its maximum is the content's
        // maximum plus room for a vertical bar that is always shown.
        s.minW = 0.0f;
        s.maxW = c.maxW + (s.alwaysV ? bw : 0.0f);
        s.stretchW = 1;
        finalizeWidth(s.fixedW, s.minWOpt, s.maxWOpt, s.expandW, s.minW, s.maxW, s.stretchW);
        return;
    }
    case NodeType::Group: break;
    }
    float mn = 0.0f, mx = 0.0f;
    int stretch = 0;
    const std::vector<int> kids = n.children;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        calcWidth(kids[i], n.vertical);
        const Node& k = nodes_[static_cast<std::size_t>(kids[i])];
        if (k.stretchW > 0) stretch = 1;
        if (n.vertical) {
            // A column is as wide as its widest child, while a row adds up its children and the
            // gaps between them.
            mn = std::max(mn, k.minW);
            mx = std::max(mx, k.maxW);
        } else {
            // Neighbouring margins overlap instead of adding up: 4 on one side and 6 on the other
            // leave a gap of 6. The outer margins of the first and last child are not counted.
            float gap = 0.0f;
            if (i > 0)
                gap = static_cast<float>(std::max(trailing(nodes_[static_cast<std::size_t>(kids[i - 1])].margin, false),
                                                  leading(k.margin, false)));
            mn += k.minW + gap;
            mx += k.maxW + gap;
        }
    }
    Node& g = nodes_[static_cast<std::size_t>(id)];
    g.minW = mn + static_cast<float>(g.padding.horizontal());
    g.maxW = mx + static_cast<float>(g.padding.horizontal());
    // Stays at 1 even if a child has 2, so a flexible space inside a group does not make that
    // group outrank its own siblings.
    g.stretchW = stretch;
    finalizeWidth(g.fixedW, g.minWOpt, g.maxWOpt, g.expandW, g.minW, g.maxW, g.stretchW);
}

// Divides the inner length of a row or column among its children and places them one after another
// from start. The gaps must follow the same rule as in calcWidth and calcHeight, or the sizes
// would not match what was measured.
void GuiLayout::distribute(const std::vector<int>& kids, bool vertical, float start, float inner) {
    auto mnOf = [&](const Node& k) { return vertical ? k.minH : k.minW; };
    auto mxOf = [&](const Node& k) { return vertical ? k.maxH : k.maxW; };
    auto stOf = [&](const Node& k) { return vertical ? k.stretchH : k.stretchW; };
    std::vector<float> gaps(kids.size(), 0.0f);
    float sumMin = 0.0f, sumMax = 0.0f, sumGap = 0.0f;
    int tier = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const Node& k = nodes_[static_cast<std::size_t>(kids[i])];
        if (i > 0)
            gaps[i] = static_cast<float>(std::max(trailing(nodes_[static_cast<std::size_t>(kids[i - 1])].margin, vertical),
                                                  leading(k.margin, vertical)));
        sumGap += gaps[i];
        sumMin += mnOf(k);
        sumMax += mxOf(k);
        // Only children with the highest stretch value present share the spare room; a tier of 0
        // means nobody stretches and it stays empty at the end.
        tier = std::max(tier, stOf(k));
    }
    float avail = inner - sumGap;
    std::vector<float> sizes(kids.size());
    int stretchers = 0;
    for (int k : kids)
        if (stOf(nodes_[static_cast<std::size_t>(k)]) == tier) ++stretchers;
    float extra = avail - sumMax;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const Node& k = nodes_[static_cast<std::size_t>(kids[i])];
        // Too little room gives each child its minimum and lets the row overflow. Between the
        // sums, each child grows by the same fraction of its range: with ranges 20..60 and 0..40
        // and 60 available, the fraction is (60 - 20) / (100 - 20) = 0.5, giving 40 and 20. The
        // divisor cannot be zero in that branch, since sumMin < avail <= sumMax.
        if (avail <= sumMin) sizes[i] = mnOf(k);
        else if (avail <= sumMax) sizes[i] = mnOf(k) + (mxOf(k) - mnOf(k)) * (avail - sumMin) / (sumMax - sumMin);
        else {
            sizes[i] = mxOf(k);
            // With 200 available, a sumMax of 120 and two stretchers, each gets 40 on top of its
            // maximum.
            if (tier > 0 && stOf(k) == tier) sizes[i] += extra / static_cast<float>(stretchers);
        }
    }
    float pos = start;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        pos += gaps[i];
        if (vertical) setVertical(kids[i], pos, sizes[i]);
        else setHorizontal(kids[i], pos, sizes[i]);
        pos += sizes[i];
    }
}

// Assigns final widths from the parent down. Positions are relative to the root, except below a
// scroll view, where the content starts again at 0.
void GuiLayout::setHorizontal(int id, float x, float width) {
    Node& n = nodes_[static_cast<std::size_t>(id)];
    n.rect.x = x;
    n.rect.width = width;
    if (n.type == NodeType::Scroll) {
        const GuiStyle& vbar = gui_.currentSkin().verticalScrollbar;
        float bw = vbar.fixedWidth > 0.0f ? vbar.fixedWidth : 15.0f;
        float visible = std::max(0.0f, width - (n.alwaysV ? bw : 0.0f));
        int content = n.content_;
        // The content fills the visible width but never goes below its minimum; it can only scroll
        // sideways when that minimum is the larger one.
        float cw = std::max(visible, nodes_[static_cast<std::size_t>(content)].minW);
        setHorizontal(content, 0.0f, cw);
        return;
    }
    if (n.type != NodeType::Group) return;
    float inner = width - static_cast<float>(n.padding.horizontal());
    float start = x + static_cast<float>(n.padding.left);
    const std::vector<int> kids = n.children;
    if (!n.vertical) {
        distribute(kids, false, start, inner);
        return;
    }
    for (int k : kids) {
        const Node& c = nodes_[static_cast<std::size_t>(k)];
        // In a column a stretching child fills the width, and another one gets the inner width
        // held within its range: with range 50..100, an inner width of 80 gives 80 and one of 30
        // gives 50, which overflows.
        float w = c.stretchW > 0 ? std::max(inner, c.minW) : std::max(c.minW, std::min(c.maxW, inner));
        setHorizontal(k, start, w);
    }
}

void GuiLayout::calcHeight(int id, bool parentVertical) {
    Node& n = nodes_[static_cast<std::size_t>(id)];
    switch (n.type) {
    case NodeType::Leaf:
        if (n.wrap) {
            // Needs the rectangle width set by setHorizontal, so this must not run before the
            // widths are assigned.
            float h = gui_.CalcHeight(n.content, *n.wrapStyle, n.rect.width);
            n.minH = n.maxH = h;
            // Reset from the style before the options are applied again, because this can run more
            // than once for a node when a scroll view is laid out anew.
            n.stretchH = n.wrapStyle->stretchHeight ? 1 : 0;
            finalizeWidth(n.fixedH, n.minHOpt, n.maxHOpt, n.expandH, n.minH, n.maxH, n.stretchH);
        }
        return;
    case NodeType::Space:
        n.minH = n.maxH = parentVertical ? n.space : 0.0f;
        n.stretchH = 0;
        return;
    case NodeType::Flexible:
        n.minH = n.maxH = 0.0f;
        n.stretchH = parentVertical ? 2 : 0;
        return;
    case NodeType::Scroll: {
        calcHeight(n.content_, true);
        Node& s = nodes_[static_cast<std::size_t>(id)];
        const Node& c = nodes_[static_cast<std::size_t>(s.content_)];
        const GuiSkin& sk = gui_.currentSkin();
        float bw = sk.verticalScrollbar.fixedWidth > 0.0f ? sk.verticalScrollbar.fixedWidth : 15.0f;
        float bh = sk.horizontalScrollbar.fixedHeight > 0.0f ? sk.horizontalScrollbar.fixedHeight : 15.0f;
        float visibleW = s.rect.width - (s.alwaysV ? bw : 0.0f);
        // The half unit of slack keeps small rounding differences from bringing up a scroll bar.
        // setVertical must use the same test.
        bool needH = s.alwaysH || c.rect.width > visibleW + 0.5f;
        s.minH = 0.0f;
        // Adds the height of the horizontal bar, so a view at its maximum height can show its
        // whole content above the bar.
        s.maxH = c.maxH + (needH ? bh : 0.0f);
        s.stretchH = 1;
        finalizeWidth(s.fixedH, s.minHOpt, s.maxHOpt, s.expandH, s.minH, s.maxH, s.stretchH);
        return;
    }
    case NodeType::Group: break;
    }
    float mn = 0.0f, mx = 0.0f;
    int stretch = 0;
    const std::vector<int> kids = n.children;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        calcHeight(kids[i], n.vertical);
        const Node& k = nodes_[static_cast<std::size_t>(kids[i])];
        if (k.stretchH > 0) stretch = 1;
        if (!n.vertical) {
            mn = std::max(mn, k.minH);
            mx = std::max(mx, k.maxH);
        } else {
            float gap = 0.0f;
            if (i > 0)
                gap = static_cast<float>(std::max(trailing(nodes_[static_cast<std::size_t>(kids[i - 1])].margin, true),
                                                  leading(k.margin, true)));
            mn += k.minH + gap;
            mx += k.maxH + gap;
        }
    }
    Node& g = nodes_[static_cast<std::size_t>(id)];
    g.minH = mn + static_cast<float>(g.padding.vertical());
    g.maxH = mx + static_cast<float>(g.padding.vertical());
    g.stretchH = stretch;
    finalizeWidth(g.fixedH, g.minHOpt, g.maxHOpt, g.expandH, g.minH, g.maxH, g.stretchH);
}

// Assigns final heights from the parent down. For a scroll view it also settles which bars are
// needed, as a bar on one axis reduces the room on the other.
void GuiLayout::setVertical(int id, float y, float height) {
    Node& n = nodes_[static_cast<std::size_t>(id)];
    n.rect.y = y;
    n.rect.height = height;
    if (n.type == NodeType::Scroll) {
        const GuiSkin& sk = gui_.currentSkin();
        float bw = sk.verticalScrollbar.fixedWidth > 0.0f ? sk.verticalScrollbar.fixedWidth : 15.0f;
        float bh = sk.horizontalScrollbar.fixedHeight > 0.0f ? sk.horizontalScrollbar.fixedHeight : 15.0f;
        int content = n.content_;
        float width = n.rect.width;
        bool alwaysH = n.alwaysH, alwaysV = n.alwaysV;
        float visibleW = std::max(0.0f, width - (alwaysV ? bw : 0.0f));
        bool needH = alwaysH || nodes_[static_cast<std::size_t>(content)].rect.width > visibleW + 0.5f;
        float visibleH = std::max(0.0f, height - (needH ? bh : 0.0f));
        // Uses the visible height after any horizontal bar has been taken off, so that bar alone
        // can make the vertical one necessary.
        bool needV = alwaysV || nodes_[static_cast<std::size_t>(content)].maxH > visibleH + 0.5f;
        if (needV && !alwaysV) {
            // The vertical bar takes width from the content: lay it out again narrower.
            visibleW = std::max(0.0f, width - bw);
            setHorizontal(content, 0.0f, std::max(visibleW, nodes_[static_cast<std::size_t>(content)].minW));
            // Narrower text may wrap onto more lines, so heights are measured again. With width
            // 100 and a bar of 15, content with a minimum of 40 is set to 85 and needs no
            // horizontal bar; with a minimum of 95 it stays at 95 and does.
            calcHeight(content, true);
            needH = alwaysH || nodes_[static_cast<std::size_t>(content)].rect.width > visibleW + 0.5f;
            visibleH = std::max(0.0f, height - (needH ? bh : 0.0f));
        }
        // At least the visible height, so stretching children can fill the view; taller content
        // keeps its maximum height and scrolls.
        setVertical(content, 0.0f, std::max(visibleH, nodes_[static_cast<std::size_t>(content)].maxH));
        return;
    }
    if (n.type != NodeType::Group) return;
    float inner = height - static_cast<float>(n.padding.vertical());
    float start = y + static_cast<float>(n.padding.top);
    const std::vector<int> kids = n.children;
    if (n.vertical) {
        distribute(kids, true, start, inner);
        return;
    }
    for (int k : kids) {
        const Node& c = nodes_[static_cast<std::size_t>(k)];
        // The same rule as for widths in setHorizontal, applied to the children of a row.
        float h = c.stretchH > 0 ? std::max(inner, c.minH) : std::max(c.minH, std::min(c.maxH, inner));
        setVertical(k, start, h);
    }
}

// Turns root-relative rectangles into screen rectangles and stores the clip with each node. It
// runs last, as it needs both axes to be final.
void GuiLayout::computeAbsolute(int id, Vector2 frameOrigin, const GuiMatrix& m, Rect clip, bool hasClip, bool known) {
    Node& n = nodes_[static_cast<std::size_t>(id)];
    Rect absGui(n.rect.x + frameOrigin.x, n.rect.y + frameOrigin.y, n.rect.width, n.rect.height);
    n.absScreen = m.apply(absGui);  // kept in screen pixels for hit testing
    n.clip = clip;
    n.hasClip = hasClip;
    n.known = known;
    if (n.type == NodeType::Scroll) {
        const Node& c = nodes_[static_cast<std::size_t>(n.content_)];
        Gui::ScrollBars bars = gui_.scrollBars(absGui, Rect(0.0f, 0.0f, c.rect.width, c.rect.height), n.alwaysH, n.alwaysV);
        // The stored position goes through clampScroll with the content size just computed, since
        // the content may have changed since the caller obtained that position.
        Vector2 scroll = Gui::clampScroll(n.scroll, c.rect.size(), bars.visible.size());
        Rect visScreen = m.apply(bars.visible);
        // Nested views narrow the clip step by step, so a control in an inner view is also cut off
        // by the outer one.
        Rect inner = hasClip ? intersect(clip, visScreen) : visScreen;
        // The scroll target is the visible part; its content lives in a frame moved by the scroll.
        nodes_[static_cast<std::size_t>(id)].absScreen = visScreen;
        // Subtracting the scroll moves the content the opposite way: a view at y 100 scrolled by
        // 30 puts its content origin at 70. The clip stays where the view is, and hasClip is true
        // from here down.
        computeAbsolute(n.content_, absGui.position() - scroll, m, inner, true, known);
        return;
    }
    const std::vector<int> kids = n.children;
    // Children of a group keep the same frame origin, because their rectangles already include the
    // group's position and padding.
    for (int k : kids) computeAbsolute(k, frameOrigin, m, clip, hasClip, known);
}

}  // namespace bm
