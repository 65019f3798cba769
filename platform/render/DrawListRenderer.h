#pragma once
// Draws a GUI draw list over the 3D view: backgrounds (the style's texture, nine-sliced by its
// border, or the built-in look of the default skin's controls when a style has none), images,
// text from the TrueType atlas laid out as the GUI measured it, text fields with their caret,
// slider tracks and thumbs, and the clip rectangles of scroll views and windows. Quads are batched
// per texture and clip rectangle.
#include <string>
#include <vector>

#include "platform/gui/DrawList.h"
#include "platform/render/GlProgram.h"

namespace bm {

class Font;
class GlResources;

class DrawListRenderer {
public:
    explicit DrawListRenderer(GlResources& resources);
    ~DrawListRenderer();
    bool init(std::string* error);
    // Draws into the bound framebuffer of the given pixel size; returns the number of draw calls.
    // `blink` toggles the text caret.
    int draw(const DrawList& list, const Font& regular, const Font& bold, int width, int height, bool blink);

    // Where the text of a Box, Label, Button or TextField entry lands on screen, as drawn: the pixel
    // size, the area inside the padding (and beside an image), and one rectangle per line (its
    // advance width and line height). Layout checks read the same numbers the renderer draws by.
    struct TextLine {
        std::string text;
        Rect rect;
    };
    struct TextLayout {
        int pixelSize = 0;
        Rect area;
        std::vector<TextLine> lines;
    };
    static TextLayout layoutText(const DrawEntry& e, const Font& font);

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    struct Clip {
        bool on = false;
        Rect rect;
    };
    void quad(unsigned texture, const Clip& clip, Rect r, Rect uv, Color c);
    void flush();
    void background(const DrawEntry& e, const Clip& clip, Rect screen, float alphaScale);
    void text(const DrawEntry& e, const Font& font, const Clip& clip, Rect inner, Color c, bool caret);

    GlResources& res_;
    GlProgram program_;
    unsigned vao_ = 0, vbo_ = 0;
    std::vector<Vertex> vertices_;
    unsigned batchTexture_ = 0;
    Clip batchClip_;
    int width_ = 0, height_ = 0;
    int drawCalls_ = 0;
};

}  // namespace bm
