/*
 * Answers queries about a recorded repaint by scanning the entries from first to last, and dumps
 * them as text. Results are pointers into the entries vector, so clearing the list or adding to it
 * can leave them dangling. Because entries run back to front, a single-result search returns the
 * backmost match.
 */
#include "platform/gui/DrawList.h"

#include <sstream>

namespace bm {

// Has no default case, so a compiler can warn when a new DrawKind lacks a name.
const char* drawKindName(DrawKind kind) {
    switch (kind) {
    case DrawKind::Box: return "Box";
    case DrawKind::Label: return "Label";
    case DrawKind::Button: return "Button";
    case DrawKind::Texture: return "Texture";
    case DrawKind::TextField: return "TextField";
    case DrawKind::Slider: return "Slider";
    case DrawKind::Window: return "Window";
    case DrawKind::ScrollView: return "ScrollView";
    case DrawKind::Scrollbar: return "Scrollbar";
    }
    return "?";
}

const DrawEntry* DrawList::find(DrawKind kind, std::string_view text) const {
    for (const DrawEntry& e : entries)
        if (e.kind == kind && e.text == text) return &e;
    return nullptr;
}

// Matching is case-sensitive, and an empty part matches the first entry of the kind.
const DrawEntry* DrawList::findContaining(DrawKind kind, std::string_view part) const {
    for (const DrawEntry& e : entries)
        if (e.kind == kind && e.text.find(part) != std::string::npos) return &e;
    return nullptr;
}

const DrawEntry* DrawList::findText(std::string_view text) const {
    for (const DrawEntry& e : entries)
        if (e.text == text) return &e;
    return nullptr;
}

std::vector<const DrawEntry*> DrawList::findAll(DrawKind kind) const {
    std::vector<const DrawEntry*> out;
    for (const DrawEntry& e : entries)
        if (e.kind == kind) out.push_back(&e);
    return out;
}

// Keeps drawing order, so the last element is the match drawn on top; no match gives an empty
// vector.
std::vector<const DrawEntry*> DrawList::findAll(DrawKind kind, std::string_view text) const {
    std::vector<const DrawEntry*> out;
    for (const DrawEntry& e : entries)
        if (e.kind == kind && e.text == text) out.push_back(&e);
    return out;
}

std::size_t DrawList::count(DrawKind kind) const {
    std::size_t n = 0;
    for (const DrawEntry& e : entries)
        if (e.kind == kind) ++n;
    return n;
}

// A button drawn under a matrix of scale 2 reads: Button "OK" rect(10, 20, 80, 30) screen(20, 40,
// 160, 60) style=button depth=0. The words disabled and clipped appear only when they apply.
std::string DrawList::describe() const {
    std::ostringstream out;
    for (const DrawEntry& e : entries) {
        out << drawKindName(e.kind) << " \"" << e.text << "\" rect(" << e.rect.x << ", " << e.rect.y << ", "
            << e.rect.width << ", " << e.rect.height << ") screen(" << e.screenRect.x << ", " << e.screenRect.y
            << ", " << e.screenRect.width << ", " << e.screenRect.height << ") style=" << e.styleName
            << " depth=" << e.depth << (e.enabled ? "" : " disabled") << (e.clipped ? " clipped" : "") << "\n";
    }
    return out.str();
}

}  // namespace bm
