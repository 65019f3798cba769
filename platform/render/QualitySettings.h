#pragma once
// Named quality levels, as engines offer them. The current level belongs to the App and decides
// what the renderer spends time on: shadows, their resolution, and how many point lights light
// a surface.
#include <string>
#include <vector>

namespace bm {

class App;

struct QualityLevel {
    std::string name;
    bool shadows = false;
    int shadowMapSize = 0;
    int pixelLightCount = 0;  // point lights per surface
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
