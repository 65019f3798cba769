#include "platform/render/QualitySettings.h"

#include <algorithm>

#include "platform/core/App.h"

namespace bm {
namespace {
struct QualityState {
    int level = 3;  // "Good" until the game's options choose
};
}  // namespace

const std::vector<QualityLevel>& QualitySettings::levels() {
    // name, shadows, shadow map, point lights, texture size, draw distance, effects density,
    // render scale, shadow taps
    static const std::vector<QualityLevel> table = {
        {"Fastest", false, 0, 0, 64, 60, 0.25f, 0.5f, 0},   {"Fast", false, 0, 1, 128, 80, 0.4f, 0.6f, 0},
        {"Simple", false, 0, 2, 128, 110, 0.6f, 0.75f, 0},  {"Good", true, 1024, 4, 256, 150, 0.8f, 0.75f, 1},
        {"Beautiful", true, 2048, 6, 512, 220, 1.0f, 1.0f, 4}, {"Fantastic", true, 2048, 8, 512, 300, 1.0f, 1.0f, 4},
    };
    return table;
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const QualityLevel& l : levels()) out.push_back(l.name);
    return out;
}

int QualitySettings::GetQualityLevel(App& app) { return app.state<QualityState>().level; }

void QualitySettings::SetQualityLevel(App& app, int level) {
    app.state<QualityState>().level = std::clamp(level, 0, static_cast<int>(levels().size()) - 1);
}

const QualityLevel& QualitySettings::current(App& app) { return levels()[static_cast<std::size_t>(GetQualityLevel(app))]; }

}  // namespace bm
