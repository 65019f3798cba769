#pragma once
// Named quality levels, as engines offer them. The current level belongs to the App and decides
// what the renderer spends time on: shadows, their resolution, how many point lights light a
// surface, the size of surface textures, how far the camera draws and how dense effects are.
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
