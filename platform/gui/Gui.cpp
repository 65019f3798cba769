/*
 * Runs the same GUI calls twice per frame: the layout pass stores screen rectangles of interactive
 * controls in records_, and the repaint pass tests mouse points against those records and appends
 * draw entries. Both passes number controls through seq_, so a control must be called in the same
 * order in both for its key to match its record. Position and clipping come from the stack in
 * frames_, which groups, windows and scroll views push and pop. Presses, clicks and wheel are
 * gathered once in beginFrame and read by the controls during repaint. Focus, the active drag and
 * the window order outlive a frame, and endPass settles them after the repaint controls have run.
 */
#include "platform/gui/Gui.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Utf8.h"
#include "platform/math/Mathf.h"

namespace bm {
namespace {

constexpr float kWheelStep = 20.0f;  // GUI units scrolled per wheel step
// Lower limit of a scrollbar thumb's length in GUI units, so very long content still leaves
// something to grab. BeginScrollView caps it at the track length.
constexpr float kMinThumb = 20.0f;
// Content may exceed the view by up to this much before a scrollbar appears, which keeps rounding
// from switching bars on.
constexpr float kEps = 0.5f;

// Rectangles that do not overlap give a zero size instead of a negative one: {0,0,10,10} with
// {20,0,5,5} gives {20,0,0,5}.
Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect offset(Rect r, Vector2 by) { return {r.x + by.x, r.y + by.y, r.width, r.height}; }

}  // namespace

Gui::Gui(Input& input, const std::string& fontPath) : input_(input) {
    std::string error;
    font_ = Font::load(fontPath, &error);
    if (!font_) {
        warn("GUI font unavailable (" + error + "); text is measured approximately");
        // fontFor dereferences font_ as its last resort, so a failed load has to be replaced here.
        font_ = Font::approximate();
    }
    defaultSkin_ = std::make_shared<GuiSkin>();
    layout_ = std::make_unique<GuiLayout>(*this);
    // The root frame has origin zero and no clip. It must stay on the stack because frame() reads
    // frames_.back() unchecked.
    frames_.push_back(Frame{});
}

Gui::~Gui() = default;

void Gui::warn(const std::string& message) {
    // Counted even when no handler is set, so warningCount() works without one.
    ++warnings_;
    if (warn_) warn_(message);
}

// ---- frame and passes ----

void Gui::beginFrame() {
    drawList_.clear();
    mouse_ = input_.guiMousePosition();
    wheel_ = input_.mouseScrollDelta();
    presses_.clear();
    clicks_.clear();
    for (const MouseButtonEvent& e : input_.mouseButtonEvents()) {
        if (e.button != 0) continue;
        if (e.down) {
            // The origin is kept across frames so that a later release can be paired with it: down
            // at (5,5) in frame 10 and up at (6,5) in frame 12 make one click, seen in frame 12.
            pressOrigin_ = e.position;
            pressHeld_ = true;
            presses_.push_back(e.position);
        } else if (pressHeld_) {
            // A release with no held press before it makes no click. A press and release within
            // one frame fill both presses_ and clicks_ and leave pressHeld_ false.
            clicks_.push_back({pressOrigin_, e.position});
            pressHeld_ = false;
        }
    }
    // If the button is no longer reported down although no release event ended the press, the hold
    // is dropped without a click, so drags stop instead of sticking.
    if (pressHeld_ && !input_.uiKey(KeyCode::Mouse0)) pressHeld_ = false;
    windowsSeen_.clear();
    pressOnTextField_ = false;
    typedConsumed_ = false;
}

void Gui::beginPass(EventType type) {
    if (inPass_) {
        warn("GUI pass begun while another was open");
        endPass();
    }
    eventType_ = type;
    inPass_ = true;
    // Restarting at zero gives a control the same number in layout and repaint, which lets
    // occluded() recognise a control's own record.
    seq_ = 0;
    callIndex_ = -1;
    // Leaves just a fresh root frame, whatever the stack held before.
    frames_.assign(1, Frame{});
    currentWindow_ = -1;
    nextControlName_.clear();
    // Cleared for layout alone, because repaint still needs the rectangles that the layout pass
    // collected.
    if (type == EventType::Layout) records_.clear();
    if (type == EventType::Repaint) drawList_.clear();
    color = backgroundColor = contentColor = Color::white();
    enabled = true;
    matrix = GuiMatrix::identity();
    skin.reset();
    layout_->beginPass();
}

void Gui::endPass() {
    if (!inPass_) return;
    closeOpenFrames("pass");
    layout_->closeAll();
    if (eventType_ == EventType::Layout) {
        // Node rectangles have to be settled before resolveLayoutRecords copies them into the hit
        // records.
        layout_->endLayoutPass();
        resolveLayoutRecords();
    } else {
        sortDrawList();
        // Decided after the controls have run, since a field late in the pass may still claim the
        // press through pressOnTextField_.
        if (!presses_.empty() && !pressOnTextField_) {
            focusKey_.clear();
            focusNamed_ = false;
        }
        // Waits until the pass is over because a scrollbar compares activeDrag_ with its key when
        // it handles the release point of a click.
        if (!pressHeld_) activeDrag_.clear();
        // A window not opened this frame loses its place in the z-order, so it comes back at the
        // front when opened again.
        std::erase_if(windowOrder_, [&](int id) {
            return std::find(windowsSeen_.begin(), windowsSeen_.end(), id) == windowsSeen_.end();
        });
    }
    inPass_ = false;
}

// seq_ and records_ carry on across calls within a pass, so at equal depth a later component's
// controls lie above an earlier one's.
void Gui::beginCall(int callDepth) {
    closeOpenFrames("component");
    layout_->closeAll();
    ++callIndex_;
    layout_->beginCall();
    color = backgroundColor = contentColor = Color::white();
    enabled = true;
    matrix = GuiMatrix::identity();
    skin.reset();
    depth = callDepth;
    nextControlName_.clear();
}

// Returns the depth as it stands after the call, since the component may have changed it from the
// value given to beginCall.
int Gui::endCall() {
    closeOpenFrames("component");
    layout_->closeAll();
    return depth;
}

// Cuts the stack back to the root frame and warns once, however many groups were open.
void Gui::closeOpenFrames(const char* when) {
    if (frames_.size() > 1) {
        warn(std::string("GUI groups left open at the end of the ") + when + "; closed");
        frames_.resize(1);
    }
    // Later hit keys and draw entries must count as non-window ones again.
    currentWindow_ = -1;
}

void Gui::sortDrawList() {
    // The stable sort matters: entries that compare equal keep their call order, so a later
    // control is painted over an earlier one.
    std::stable_sort(drawList_.entries.begin(), drawList_.entries.end(), [&](const DrawEntry& a, const DrawEntry& b) {
        bool aw = a.windowId >= 0, bw = b.windowId >= 0;
        // True when a is outside windows and b is in one, which places windows at the end of the
        // list, on top.
        if (aw != bw) return bw;
        if (aw) {
            int ra = windowRank(a.windowId), rb = windowRank(b.windowId);
            if (ra != rb) return ra < rb;
            return false;
        }
        // Descending, so an entry of depth 5 is painted before one of depth 0 and ends up beneath
        // it.
        return a.depth > b.depth;
    });
}

// ---- hit testing ----

int Gui::windowRank(int id) const {
    // The rank is the index in windowOrder_, with 0 at the back. An unknown id gets -1 and so
    // ranks behind the listed windows.
    auto it = std::find(windowOrder_.begin(), windowOrder_.end(), id);
    return it == windowOrder_.end() ? -1 : static_cast<int>(it - windowOrder_.begin());
}

// Strict ordering used for hit tests. Window membership is compared first, then window rank, then
// depth, then call order: at equal depth, seq 7 is above seq 3, and a key is not above itself.
bool Gui::above(const HitKey& a, const HitKey& b) const {
    bool aw = a.windowId >= 0, bw = b.windowId >= 0;
    if (aw != bw) return aw;
    if (aw && a.windowId != b.windowId) return windowRank(a.windowId) > windowRank(b.windowId);
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.seq > b.seq;
}

bool Gui::occluded(Vector2 p, const HitKey& self, bool sameWindowBlocks) const {
    for (const HitRecord& r : records_) {
        // Scroll targets do not block, unresolved records have no usable rectangle, and a record
        // with the caller's own seq is the caller itself.
        if (!r.resolved || r.type != HitType::Blocker || r.key.seq == self.seq) continue;
        // Lets a window ignore the controls inside it when testing whether a press should raise
        // it.
        if (!sameWindowBlocks && self.windowId >= 0 && r.key.windowId == self.windowId) continue;
        // A control blocks just where its clip shows it, so a button scrolled out of view does not
        // cover what lies there.
        if (!r.screen.Contains(p) || (r.hasClip && !r.clip.Contains(p))) continue;
        if (above(r.key, self)) return true;
    }
    return false;
}

// Reads the clip of the current frame, so a control must test itself before it pushes a frame of
// its own.
bool Gui::hits(Rect screenRect, Vector2 p, const HitKey& self, bool sameWindowBlocks) const {
    if (!screenRect.Contains(p)) return false;
    const Frame& f = frame();
    if (f.hasClip && !f.clip.Contains(p)) return false;
    return !occluded(p, self, sameWindowBlocks);
}

void Gui::record(HitType type, Rect screenRect, int seq) {
    const Frame& f = frame();
    // Inside a layout scroll view the position is not known yet during the layout pass, so a
    // rectangle stored now would be wrong.
    if (!f.known) return;
    HitRecord r;
    r.type = type;
    r.key = keyFor(seq);
    r.screen = screenRect;
    r.clip = f.clip;
    r.hasClip = f.hasClip;
    r.resolved = true;
    records_.push_back(r);
}

// Stores the key at once, while window and depth are current, but leaves the rectangle and clip to
// resolveLayoutRecords. Until then resolved is false.
void Gui::recordLayout(HitType type, int node, int seq) {
    HitRecord r;
    r.type = type;
    r.key = keyFor(seq);
    r.layoutNode = node;
    records_.push_back(r);
}

void Gui::resolveLayoutRecords() {
    for (HitRecord& r : records_) {
        // Records made by record() keep layoutNode at -1 and already hold their final rectangle.
        if (r.layoutNode < 0) continue;
        const GuiLayout::Node& n = layout_->nodes_[static_cast<std::size_t>(r.layoutNode)];
        r.resolved = n.known;
        r.screen = n.absScreen;
        r.clip = n.clip;
        r.hasClip = n.hasClip;
    }
}

// ---- frames ----

Rect Gui::toAbsolute(Rect r) const { return offset(r, frame().origin); }

// The origin is separate from the clip's corner because scrolled content starts elsewhere than its
// visible area. The clip is turned into screen pixels with the matrix in force now, so changing
// the matrix later does not move it.
void Gui::pushFrame(Vector2 origin, Rect clipAbsGui, Frame::Kind kind, bool known) {
    const Frame& parent = frame();
    Frame f;
    f.origin = origin;
    f.kind = kind;
    // An unknown position is inherited by nested frames.
    f.known = known && parent.known;
    Rect c = matrix.apply(clipAbsGui);
    // Intersecting with the parent means a nested frame can narrow the visible area but not widen
    // it.
    f.clip = parent.hasClip ? intersect(parent.clip, c) : c;
    f.hasClip = true;
    frames_.push_back(f);
}

void Gui::popFrame(Frame::Kind kind, const char* what) {
    // Refuses to pop the root frame, so a stray end call costs a warning and nothing else.
    if (frames_.size() <= 1) {
        warn(std::string(what) + " without a matching begin");
        return;
    }
    // The frame is popped despite the mismatch, which keeps begin and end calls balanced.
    if (frames_.back().kind != kind) warn(std::string(what) + " closes a different kind of group");
    frames_.pop_back();
}

// Swapping with an empty string makes the name good for one control.
std::string Gui::takeControlName() {
    std::string name;
    name.swap(nextControlName_);
    return name;
}

// ---- styles and text ----

const GuiSkin& Gui::currentSkin() const { return skin ? *skin : *defaultSkin_; }

const GuiStyle& Gui::style(std::string_view name) {
    if (const GuiStyle* s = currentSkin().FindStyle(name)) return *s;
    warn("GUI style not found: " + std::string(name));
    return GuiStyle::none();
}

// A font set on the style wins, then the skin's font, and both are used as they are for bold
// styles too. The bold face is considered only when falling back to the GUI's own font.
const Font& Gui::fontFor(const GuiStyle& st) const {
    if (st.font) return *st.font;
    if (const GuiSkin& sk = currentSkin(); sk.font) return *sk.font;
    if (st.fontStyle == FontStyle::Bold || st.fontStyle == FontStyle::BoldAndItalic) {
        if (!boldFont_ && font_->hasOutlines()) {
            // The bold face is loaded on first use from a const method, hence the cast.
            auto& self = const_cast<Gui&>(*this);
            self.boldFont_ = Font::load(Font::kDefaultBoldPath);
            // Storing the regular font after a failed load stops later calls from trying again.
            if (!self.boldFont_) self.boldFont_ = font_;
        }
        if (boldFont_) return *boldFont_;
    }
    return *font_;
}

int Gui::fontSizeFor(const GuiStyle& st) const {
    return st.fontSize > 0 ? st.fontSize : std::max(1, currentSkin().defaultFontSize);
}

// Text and image are measured side by side. Text of 50x16, an image of 20x24 and padding totals of
// 8 and 4 give a width of 50 + 20 + 8 = 78 and a height of 24 + 4 = 28. Content with neither keeps
// one line of height, so it does not collapse.
Vector2 Gui::CalcSize(const GuiContent& content, const GuiStyle& st) const {
    const Font& f = fontFor(st);
    int px = fontSizeFor(st);
    Vector2 text;
    if (!content.text.empty()) text = f.measure(content.text, px);
    else if (!content.image.valid()) text = {0.0f, f.lineHeight(px)};
    float w = text.x, h = text.y;
    if (content.image.valid()) {
        w += static_cast<float>(content.image.width);
        h = std::max(h, static_cast<float>(content.image.height));
    }
    w += static_cast<float>(st.padding.horizontal());
    h += static_cast<float>(st.padding.vertical());
    // Fixed sizes replace the whole result, padding included.
    if (st.fixedWidth > 0.0f) w = st.fixedWidth;
    if (st.fixedHeight > 0.0f) h = st.fixedHeight;
    return {w, h};
}

float Gui::CalcHeight(const GuiContent& content, const GuiStyle& st, float width) const {
    if (st.fixedHeight > 0.0f) return st.fixedHeight;
    const Font& f = fontFor(st);
    int px = fontSizeFor(st);
    // The given width includes padding: at width 100, with 8 of padding and an image 20 wide, text
    // wraps at 72. The clamp below covers widths too small to hold them.
    float inner = width - static_cast<float>(st.padding.horizontal());
    if (content.image.valid()) inner -= static_cast<float>(content.image.width);
    float h = 0.0f;
    if (!content.text.empty()) h = st.wordWrap ? f.wrappedHeight(content.text, px, std::max(inner, 0.0f)) : f.measure(content.text, px).y;
    else if (!content.image.valid()) h = f.lineHeight(px);
    if (content.image.valid()) h = std::max(h, static_cast<float>(content.image.height));
    return h + static_cast<float>(st.padding.vertical());
}

Vector2 Gui::mousePosition() const { return matrix.inverseMultiplyPoint(mouse_); }

Vector2 Gui::screenSize() const {
    return {static_cast<float>(input_.screenWidth()), static_cast<float>(input_.screenHeight())};
}

// ---- drawing ----

DrawEntry& Gui::emit(DrawKind kind, Rect absRect, const GuiContent& content, const GuiStyle& st, StyleState state) {
    DrawEntry e;
    e.kind = kind;
    e.rect = absRect;
    e.screenRect = matrix.apply(absRect);
    const Frame& f = frame();
    e.clipRect = f.clip;
    e.clipped = f.hasClip;
    e.text = content.text;
    e.image = content.image;
    e.background = st.state(state).background;
    e.color = color;
    e.backgroundColor = backgroundColor;
    e.contentColor = contentColor;
    // Colours are multiplied and stored now, so a later change to color or contentColor does not
    // affect this entry.
    e.textColor = st.state(state).textColor * color * contentColor;
    e.backgroundTint = color * backgroundColor;
    e.styleName = st.name;
    e.state = state;
    e.fontSize = fontSizeFor(st);
    e.fontStyle = st.fontStyle;
    e.alignment = st.alignment;
    e.wordWrap = st.wordWrap;
    e.clipping = st.clipping;
    e.padding = st.padding;
    e.border = st.border;
    e.enabled = enabled;
    e.depth = depth;
    e.windowId = currentWindow_;
    drawList_.entries.push_back(std::move(e));
    // The reference is good only until the next emit, because push_back may move the entries.
    return drawList_.entries.back();
}

void Gui::Box(Rect rect, const GuiContent& content) { Box(rect, content, currentSkin().box); }

void Gui::Box(Rect rect, const GuiContent& content, const GuiStyle& st) {
    // Takes the name and drops it, so it cannot pass on to the next control.
    takeControlName();
    if (!isRepaint()) return;
    emit(DrawKind::Box, toAbsolute(rect), content, st, StyleState::Normal);
}

void Gui::Label(Rect rect, const GuiContent& content) { Label(rect, content, currentSkin().label); }

void Gui::Label(Rect rect, const GuiContent& content, const GuiStyle& st) {
    takeControlName();
    if (!isRepaint()) return;
    emit(DrawKind::Label, toAbsolute(rect), content, st, StyleState::Normal);
}

bool Gui::Button(Rect rect, const GuiContent& content) { return Button(rect, content, currentSkin().button); }

bool Gui::Button(Rect rect, const GuiContent& content, const GuiStyle& st) {
    // Taken before the early return, so that both passes use up the same number.
    int seq = nextSeq();
    std::string name = takeControlName();
    Rect abs = toAbsolute(rect);
    Rect screen = matrix.apply(abs);
    if (!isRepaint()) {
        // Recorded even when disabled, so a disabled button still covers the controls beneath it.
        if (isLayout()) record(HitType::Blocker, screen, seq);
        return false;
    }
    HitKey key = keyFor(seq);
    bool clicked = false;
    bool hover = false;
    if (enabled) {
        // Both ends of the click must hit. Several clicks in one frame still give a single true.
        for (const Click& c : clicks_)
            if (hits(screen, c.down, key) && hits(screen, c.up, key)) clicked = true;
        hover = hits(screen, mouse_, key);
    }
    StyleState state = StyleState::Normal;
    // Active needs the held press to have begun on this button. Dragging onto it from elsewhere
    // shows Hover.
    if (hover) state = (pressHeld_ && hits(screen, pressOrigin_, key)) ? StyleState::Active : StyleState::Hover;
    DrawEntry& e = emit(DrawKind::Button, abs, content, st, state);
    e.controlName = std::move(name);
    return clicked;
}

void Gui::DrawTexture(Rect rect, TextureRef texture, ScaleMode mode, bool alphaBlend, float imageAspect) {
    (void)alphaBlend;  // every GUI texture is drawn blended
    takeControlName();
    if (!isRepaint() || !texture.valid()) return;
    DrawEntry& e = emit(DrawKind::Texture, toAbsolute(rect), GuiContent(texture), GuiStyle::none(), StyleState::Normal);
    e.styleName.clear();
    e.scaleMode = mode;
    // Textures are tinted by color alone, so the tints from emit, which include contentColor and
    // backgroundColor, are replaced.
    e.textColor = color;
    e.backgroundTint = color;
    Rect r = e.screenRect;
    float aspect = imageAspect > 0.0f ? imageAspect
                   : texture.height > 0 ? static_cast<float>(texture.width) / static_cast<float>(texture.height)
                                        : 1.0f;
    // A rectangle of zero height borrows the image's aspect, which avoids dividing by zero.
    float rectAspect = r.height > 0.0f ? r.width / r.height : aspect;
    Rect img = r;
    bool wider = aspect > rectAspect;
    // With a 200x100 texture in a 100x100 rectangle the aspect is 2 against 1. Fitting gives a
    // height of 50 moved down by 25, while cropping gives a width of 200 moved left by 50.
    if (mode == ScaleMode::ScaleToFit) {
        if (wider) {
            img.height = r.width / aspect;
            img.y = r.y + (r.height - img.height) * 0.5f;
        } else {
            img.width = r.height * aspect;
            img.x = r.x + (r.width - img.width) * 0.5f;
        }
    } else if (mode == ScaleMode::ScaleAndCrop) {
        if (wider) {
            img.width = r.height * aspect;
            img.x = r.x + (r.width - img.width) * 0.5f;
        } else {
            img.height = r.width / aspect;
            img.y = r.y + (r.height - img.height) * 0.5f;
        }
        // The cropped image sticks out of its rectangle, so the clip has to cut it back.
        e.clipRect = e.clipped ? intersect(e.clipRect, r) : r;
        e.clipped = true;
    }
    e.imageScreenRect = img;
}

std::string Gui::TextField(Rect rect, const std::string& text, int maxLength) {
    return TextField(rect, text, maxLength, currentSkin().textField);
}

std::string Gui::TextField(Rect rect, const std::string& text, int maxLength, const GuiStyle& st) {
    int seq = nextSeq();
    std::string name = takeControlName();
    // An unnamed field is known by its place in the pass, such as "#field3", so its focus moves if
    // the number of controls before it changes.
    std::string fieldKey = name.empty() ? "#field" + std::to_string(seq) : name;
    std::string value = maxLength >= 0 ? utf8::prefix(text, static_cast<std::size_t>(maxLength)) : text;
    Rect abs = toAbsolute(rect);
    Rect screen = matrix.apply(abs);
    if (!isRepaint()) {
        if (isLayout()) record(HitType::Blocker, screen, seq);
        return value;
    }
    HitKey key = keyFor(seq);
    if (enabled) {
        for (Vector2 p : presses_) {
            if (hits(screen, p, key)) {
                focusKey_ = fieldKey;
                // Marks whether the key is a real name, so that a generated key is not reported as
                // one.
                focusNamed_ = !name.empty();
                pressOnTextField_ = true;
            }
        }
    }
    bool focused = enabled && !focusKey_.empty() && focusKey_ == fieldKey;
    // A focused field holds the input focus, so typing in it moves or fires nothing.
    if (focused) {
        input_.holdFocus();
        focusDrawnFrame_ = input_.frameCount();
    }
    // Typed text goes to one field per frame, even if two share a name or repaint runs again.
    // Focus gained by FocusControl this frame waits until the next frame for its text.
    if (focused && !typedConsumed_ && focusGainedFrame_ != input_.frameCount()) {
        typedConsumed_ = true;
        const std::string& typed = input_.inputString();
        std::size_t length = utf8::length(value);
        for (std::size_t i = 0; i < typed.size();) {
            // decode moves i forward, which is why the loop has no increment of its own.
            char32_t cp = utf8::decode(typed, i);
            if (cp == U'\b') {
                if (length > 0) {
                    utf8::popBack(value);
                    --length;
                }
            } else if (cp >= 0x20 && cp != 0x7F && (maxLength < 0 || length < static_cast<std::size_t>(maxLength))) {
                // The limit counts characters, not bytes: with maxLength 3 and "ab", typing "cde"
                // adds just "c". The range test also drops control characters such as Return.
                utf8::append(value, cp);
                ++length;
            }
        }
    }
    StyleState state = focused ? StyleState::Focused : (enabled && hits(screen, mouse_, key)) ? StyleState::Hover : StyleState::Normal;
    DrawEntry& e = emit(DrawKind::TextField, abs, GuiContent(value), st, state);
    e.controlName = std::move(name);
    e.focused = focused;
    return value;
}

float Gui::HorizontalSlider(Rect rect, float value, float leftValue, float rightValue) {
    const GuiSkin& sk = currentSkin();
    return HorizontalSlider(rect, value, leftValue, rightValue, sk.horizontalSlider, sk.horizontalSliderThumb);
}

float Gui::HorizontalSlider(Rect rect, float value, float leftValue, float rightValue, const GuiStyle& slider,
                            const GuiStyle& thumb) {
    int seq = nextSeq();
    std::string name = takeControlName();
    // leftValue may be the larger end, so the limits are sorted for clamping while the direction
    // is kept for the mapping.
    float lo = std::min(leftValue, rightValue), hi = std::max(leftValue, rightValue);
    float v = Mathf::Clamp(value, lo, hi);
    Rect abs = toAbsolute(rect);
    Rect screen = matrix.apply(abs);
    if (!isRepaint()) {
        if (isLayout()) record(HitType::Blocker, screen, seq);
        return v;
    }
    HitKey key = keyFor(seq);
    // The key rests on the call's place in the pass, so controls must not be added or removed
    // before the slider during a drag.
    const std::string dragKey = "slider#" + std::to_string(seq);
    float thumbW = std::min(thumb.fixedWidth > 0.0f ? thumb.fixedWidth : 10.0f, abs.width);
    auto valueAt = [&](Vector2 screenPoint) {
        Vector2 p = matrix.inverseMultiplyPoint(screenPoint);
        float track = abs.width - thumbW;
        // The thumb's centre follows the pointer. With a width of 110 at x 0 and a thumb of 10,
        // the track is 100, and a point at x 55 gives (55 - 5) / 100 = 0.5. No room to move gives
        // 0.
        float t = track > 0.0f ? Mathf::Clamp01((p.x - abs.x - thumbW * 0.5f) / track) : 0.0f;
        return Mathf::Clamp(leftValue + t * (rightValue - leftValue), lo, hi);
    };
    if (enabled) {
        for (Vector2 p : presses_) {
            if (hits(screen, p, key)) {
                activeDrag_ = dragKey;
                v = valueAt(p);
            }
        }
        // Covers a release in this frame, when pressHeld_ is already false and the drag test below
        // no longer applies. The release point decides the value.
        for (const Click& c : clicks_)
            if (hits(screen, c.down, key)) v = valueAt(c.up);
        if (dragActive(dragKey)) v = valueAt(mouse_);
    }
    // Equal ends would divide by zero, so the thumb then rests at the left.
    float t = rightValue != leftValue ? (v - leftValue) / (rightValue - leftValue) : 0.0f;
    StyleState state = dragActive(dragKey) ? StyleState::Active
                       : (enabled && hits(screen, mouse_, key)) ? StyleState::Hover
                                                                : StyleState::Normal;
    DrawEntry& e = emit(DrawKind::Slider, abs, GuiContent(), slider, state);
    e.controlName = std::move(name);
    e.value = v;
    e.minValue = leftValue;
    e.maxValue = rightValue;
    e.thumbRect = {abs.x + t * (abs.width - thumbW), abs.y, thumbW, abs.height};
    e.thumbBackground = thumb.state(state).background;
    return v;
}

// ---- windows ----

Rect Gui::Window(int id, Rect rect, const std::function<void(int)>& func, const GuiContent& title) {
    return Window(id, rect, func, title, currentSkin().window);
}

Rect Gui::Window(int id, Rect rect, const std::function<void(int)>& func, const GuiContent& title, const GuiStyle& st) {
    takeControlName();
    if (currentWindow_ >= 0) warn("GUI window " + std::to_string(id) + " opened inside another window");
    // Negative ids stand for "not in a window" throughout, so such a window is refused and func is
    // not called.
    if (id < 0) {
        warn("GUI window ids must not be negative");
        return rect;
    }
    // A new id is added at the end, so the window opens in front.
    if (std::find(windowOrder_.begin(), windowOrder_.end(), id) == windowOrder_.end()) windowOrder_.push_back(id);
    if (std::find(windowsSeen_.begin(), windowsSeen_.end(), id) == windowsSeen_.end()) windowsSeen_.push_back(id);
    int outerWindow = currentWindow_;
    // Set before the record and key are made, so that they carry this window's id.
    currentWindow_ = id;
    int seq = nextSeq();
    Rect abs = toAbsolute(rect);
    Rect screen = matrix.apply(abs);
    if (isLayout()) {
        record(HitType::Blocker, screen, seq);
    } else if (isRepaint()) {
        HitKey key = keyFor(seq);
        // Passing false lets a press on a control inside the window raise it too, while another
        // window lying above the point still blocks it.
        if (enabled)
            for (Vector2 p : presses_)
                if (hits(screen, p, key, false)) BringWindowToFront(id);
        DrawEntry& e = emit(DrawKind::Window, abs, title, st, StyleState::Normal);
        e.windowId = id;
    }
    // Pushed after the window's own hit test and drawing, which belong to the surrounding frame.
    pushFrame(abs.position(), abs, Frame::Kind::Window);
    layout_->beginWindowRoot(rect, st);
    if (func) func(id);
    layout_->endWindowRoot();
    // Groups the window's function left open are closed with it.
    while (frames_.size() > 1 && frames_.back().kind != Frame::Kind::Window) {
        warn("GUI group left open inside window " + std::to_string(id));
        frames_.pop_back();
    }
    popFrame(Frame::Kind::Window, "window");
    currentWindow_ = outerWindow;
    return rect;
}

// An id not listed yet is added as well. The end of the next repaint pass removes it unless that
// window was opened in the frame.
void Gui::BringWindowToFront(int id) {
    auto it = std::find(windowOrder_.begin(), windowOrder_.end(), id);
    if (it != windowOrder_.end()) windowOrder_.erase(it);
    windowOrder_.push_back(id);
}

// ---- groups and scroll views ----

void Gui::BeginGroup(Rect rect) { BeginGroup(rect, GuiContent(), GuiStyle::none()); }

void Gui::BeginGroup(Rect rect, const GuiContent& content, const GuiStyle& st) {
    takeControlName();
    Rect abs = toAbsolute(rect);
    // A plain group with no style and no content only moves the origin and clips, so it adds no
    // draw entry.
    if (isRepaint() && (!st.isNone() || !content.text.empty() || content.image.valid()))
        emit(DrawKind::Box, abs, content, st, StyleState::Normal);
    pushFrame(abs.position(), abs, Frame::Kind::Group);
}

void Gui::EndGroup() { popFrame(Frame::Kind::Group, "EndGroup"); }

Gui::ScrollBars Gui::scrollBars(Rect position, Rect viewRect, bool alwaysH, bool alwaysV) const {
    const GuiSkin& sk = currentSkin();
    float bw = sk.verticalScrollbar.fixedWidth > 0.0f ? sk.verticalScrollbar.fixedWidth : 15.0f;
    float bh = sk.horizontalScrollbar.fixedHeight > 0.0f ? sk.horizontalScrollbar.fixedHeight : 15.0f;
    ScrollBars b;
    // One bar takes room that may force the other. With a 100x100 position, 15-unit bars and
    // 200x95 content, vertical starts false and horizontal is needed. The height left is then 85,
    // so the recheck turns vertical on too.
    b.vertical = alwaysV || viewRect.height > position.height + kEps;
    b.horizontal = alwaysH || viewRect.width > position.width - (b.vertical ? bw : 0.0f) + kEps;
    if (b.horizontal && !b.vertical) b.vertical = viewRect.height > position.height - bh + kEps;
    float visW = std::max(0.0f, position.width - (b.vertical ? bw : 0.0f));
    float visH = std::max(0.0f, position.height - (b.horizontal ? bh : 0.0f));
    b.visible = {position.x, position.y, visW, visH};
    // The bars end where the visible area ends, leaving the corner free when both are shown.
    if (b.vertical) b.vbar = {position.x + visW, position.y, position.width - visW, visH};
    if (b.horizontal) b.hbar = {position.x, position.y + visH, visW, position.height - visH};
    return b;
}

// Content of 300 in a view of 100 allows 0 to 200. Content smaller than the view forces the scroll
// to 0.
Vector2 Gui::clampScroll(Vector2 scroll, Vector2 content, Vector2 visible) {
    float mx = std::max(0.0f, content.x - visible.x), my = std::max(0.0f, content.y - visible.y);
    return {Mathf::Clamp(scroll.x, 0.0f, mx), Mathf::Clamp(scroll.y, 0.0f, my)};
}

Vector2 Gui::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysH, bool alwaysV) {
    takeControlName();
    // The view and its bars share one number, so its own bars do not count as covering it.
    int seq = nextSeq();
    ScrollBars bars = scrollBars(position, viewRect, alwaysH, alwaysV);
    Vector2 content = viewRect.size();
    Vector2 visible = bars.visible.size();
    Vector2 scroll = clampScroll(scrollPosition, content, visible);
    Rect absPos = toAbsolute(position);
    Rect absVisible = toAbsolute(bars.visible);
    if (isLayout()) {
        record(HitType::ScrollTarget, matrix.apply(absVisible), seq);
        if (bars.vertical) record(HitType::Blocker, matrix.apply(toAbsolute(bars.vbar)), seq);
        if (bars.horizontal) record(HitType::Blocker, matrix.apply(toAbsolute(bars.hbar)), seq);
    } else if (isRepaint()) {
        HitKey key = keyFor(seq);
        Vector2 maxScroll = {std::max(0.0f, content.x - visible.x), std::max(0.0f, content.y - visible.y)};
        if (enabled && (wheel_.x != 0.0f || wheel_.y != 0.0f) && hits(matrix.apply(absVisible), mouse_, key)) {
            // Only the innermost view under the mouse scrolls.
            bool inner = false;
            // A nested view begins later and so has a higher seq. Any later scroll target under
            // the mouse is taken as the inner one and gets the wheel.
            for (const HitRecord& r : records_)
                if (r.resolved && r.type == HitType::ScrollTarget && r.key.seq > seq && r.screen.Contains(mouse_) &&
                    (!r.hasClip || r.clip.Contains(mouse_)))
                    inner = true;
            if (!inner) {
                // A positive vertical step moves towards the top: from 40, a step of -1 gives 60.
                scroll.y -= wheel_.y * kWheelStep;
                scroll.x += wheel_.x * kWheelStep;
                scroll = clampScroll(scroll, content, visible);
            }
        }
        // Scrollbars: a press on the track or thumb grabs it; the thumb then follows the mouse.
        auto bar = [&](bool vertical, Rect barRel) {
            Rect absBar = toAbsolute(barRel);
            Rect screenBar = matrix.apply(absBar);
            float track = vertical ? absBar.height : absBar.width;
            float vis = vertical ? visible.y : visible.x;
            float total = vertical ? content.y : content.x;
            float maxS = vertical ? maxScroll.y : maxScroll.x;
            // The thumb shows the visible share of the content. A track and view of 200 over
            // content of 1000 give 40, while content of 4000 would give 10 and is raised to 20.
            float thumb = total > 0.0f ? std::min(track, std::max(kMinThumb, track * vis / total)) : track;
            float start = vertical ? absBar.y : absBar.x;
            // A lambda because scroll changes while input is handled, and the thumb is then drawn
            // from the new value.
            auto thumbStart = [&] { return start + (maxS > 0.0f ? (vertical ? scroll.y : scroll.x) / maxS * (track - thumb) : 0.0f); };
            const std::string dragKey = std::string(vertical ? "vscroll#" : "hscroll#") + std::to_string(seq);
            auto follow = [&](Vector2 screenPoint) {
                Vector2 p = matrix.inverseMultiplyPoint(screenPoint);
                float along = (vertical ? p.y : p.x) - dragGrab_ - start;
                float s = track - thumb > 0.0f ? Mathf::Clamp01(along / (track - thumb)) * maxS : 0.0f;
                (vertical ? scroll.y : scroll.x) = s;
            };
            if (enabled) {
                for (Vector2 p : presses_) {
                    if (!hits(screenBar, p, key)) continue;
                    Vector2 g = matrix.inverseMultiplyPoint(p);
                    float at = vertical ? g.y : g.x;
                    float ts = thumbStart();
                    // A press on the thumb keeps its grip offset, so the thumb does not jump. A
                    // press elsewhere on the track centres the thumb there: with track 200, thumb
                    // 40 and a range of 800, a press at 150 grabs at 20 and scrolls to 130 / 160 *
                    // 800 = 650.
                    dragGrab_ = (at >= ts && at < ts + thumb) ? at - ts : thumb * 0.5f;
                    activeDrag_ = dragKey;
                    follow(p);
                }
                // Applies the release point of a drag that ended this frame, provided this bar
                // took the press.
                for (const Click& c : clicks_)
                    if (activeDrag_ == dragKey && hits(screenBar, c.down, key)) follow(c.up);
                if (dragActive(dragKey)) follow(mouse_);
            }
            DrawEntry& e = emit(DrawKind::Scrollbar, absBar, GuiContent(),
                                vertical ? currentSkin().verticalScrollbar : currentSkin().horizontalScrollbar,
                                dragActive(dragKey) ? StyleState::Active : StyleState::Normal);
            e.vertical = vertical;
            e.scrollPosition = scroll;
            e.contentSize = content;
            float ts = thumbStart();
            e.thumbRect = vertical ? Rect(absBar.x, ts, absBar.width, thumb) : Rect(ts, absBar.y, thumb, absBar.height);
        };
        DrawEntry& view = emit(DrawKind::ScrollView, absPos, GuiContent(), currentSkin().scrollView, StyleState::Normal);
        view.scrollPosition = scroll;
        view.contentSize = content;
        // An index is kept instead of the reference, since emitting the bars may move the entries.
        std::size_t viewIndex = drawList_.entries.size() - 1;
        if (bars.vertical) bar(true, bars.vbar);
        if (bars.horizontal) bar(false, bars.hbar);
        // The view is emitted first so that its bars are painted over it, but dragging them can
        // still change the scroll, so the final value is written back.
        drawList_.entries[viewIndex].scrollPosition = scroll;
    }
    // With position (10,10), scroll (0,30) and viewRect at (0,0), the origin is (10,-20), so
    // content at y 30 shows at the top of the view. Pushing after the bars keeps them out of the
    // content's clip.
    pushFrame(absPos.position() - scroll - viewRect.position(), absVisible, Frame::Kind::ScrollView);
    return scroll;
}

void Gui::EndScrollView() { popFrame(Frame::Kind::ScrollView, "EndScrollView"); }

// ---- focus ----

void Gui::FocusControl(const std::string& name) {
    // Focus given to a field that was not on screen a frame ago is gained now, even under the same name.
    if (!name.empty() && (name != focusKey_ || focusDrawnFrame_ + 1 < input_.frameCount()))
        focusGainedFrame_ = input_.frameCount();
    // Asking again each frame for a field that stays drawn does not count as new focus: drawn in
    // frame 50 and asked in 51, the test 50 + 1 < 51 fails and typing still arrives.
    focusKey_ = name;
    focusNamed_ = !name.empty();
}

// A focused field without a name gives an empty string, the same as no focus at all.
std::string Gui::GetNameOfFocusedControl() const { return focusNamed_ ? focusKey_ : std::string(); }

}  // namespace bm
