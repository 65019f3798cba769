#pragma once
// Layer numbers and masks as engines define them: 32 layers, a mask has bit n for layer n.
namespace bm::Layers {

inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;

inline constexpr int AllLayers = ~0;
// Every layer but "Ignore Raycast".
inline constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycast);

constexpr int mask(int layer) { return 1 << layer; }
constexpr bool inMask(int layer, int layerMask) { return layer >= 0 && layer < 32 && ((layerMask >> layer) & 1) != 0; }

}  // namespace bm::Layers
