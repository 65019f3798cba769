#pragma once
// What a control shows: text, an image, or both. Converts implicitly from either, so calls read
// gui.Label(rect, "Ping: 40") or gui.Label(rect, preview).
#include <string>
#include <string_view>

#include "platform/gui/TextureRef.h"

namespace bm {

struct GuiContent {
    std::string text;
    TextureRef image;

    GuiContent() = default;
    GuiContent(const char* t) : text(t ? t : "") {}
    GuiContent(std::string t) : text(std::move(t)) {}
    GuiContent(std::string_view t) : text(t) {}
    GuiContent(TextureRef i) : image(i) {}
    GuiContent(std::string t, TextureRef i) : text(std::move(t)), image(i) {}
};

}  // namespace bm
