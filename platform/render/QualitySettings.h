#pragma once
// Named quality levels, as engines offer them. The current level belongs to the App and decides
// what the renderer spends time on: shadows, their resolution, how many point lights light a
// surface, the size of surface textures, how far the camera draws, how dense effects are, and at
// what resolution the 3D view is drawn with which of the shading's refinements.
#include <string>
#include <vector>

namespace bm {

class App;

struct QualityLevel {
    std::string name;
    bool shadows = false;
    int shadowMapSize = 0;
    int pixelLightCount = 0;  // point lights per surface
    int textureSize = 256;     // surface and model textures are shrunk to at most this
    float drawDistance = 150;  // objects farther from the camera are not drawn
    // Share (0..1] of each effect's pieces that are made, and of the most bullet marks and bursts
    // the scene keeps at once.
    float effectsDensity = 1.0f;
    // The 3D view is drawn at this share of the window's width and height and scaled up to fill
    // it; the GUI is always drawn at the window's own size.
    float renderScale = 1.0f;
    int shadowTaps = 4;  // filtered depth comparisons per shadowed pixel: 1 or 4
};

class QualitySettings {
public:
    static const std::vector<QualityLevel>& levels();
    static std::vector<std::string> names();
    static int GetQualityLevel(App& app);
    // Clamped to the known levels.
    static void SetQualityLevel(App& app, int level);
    static const QualityLevel& current(App& app);
    static void IncreaseLevel(App& app) { SetQualityLevel(app, GetQualityLevel(app) + 1); }
    static void DecreaseLevel(App& app) { SetQualityLevel(app, GetQualityLevel(app) - 1); }
};

}  // namespace bm
