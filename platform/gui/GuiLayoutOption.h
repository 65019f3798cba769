#pragma once
// Options of the layout layer's calls: fixed, minimum and maximum sizes and whether to expand.
namespace bm {

struct GuiLayoutOption {
    enum class Type { Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, ExpandWidth, ExpandHeight };
    Type type = Type::Width;
    float value = 0.0f;
};

}  // namespace bm
