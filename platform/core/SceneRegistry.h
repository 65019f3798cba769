#pragma once
// Scenes and object templates are C++ builders registered by name (scenes also by build index).
// Each App has its own registries; content code fills them when the App is set up.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace bm {

class App;
class GameObject;

struct SceneInfo {
    int buildIndex = -1;
    std::string name;
    std::function<void(App&)> build;  // creates the scene's objects
};

class SceneRegistry {
public:
    // Registers a scene; a second registration of the same index or name replaces the first.
    void add(int buildIndex, std::string name, std::function<void(App&)> build);
    const SceneInfo* find(int buildIndex) const;
    const SceneInfo* find(std::string_view name) const;
    std::vector<const SceneInfo*> all() const;

private:
    std::vector<SceneInfo> scenes_;
};

// A template builds an object hierarchy (its root is returned) in the current scene.
using TemplateBuilder = std::function<GameObject&(App&)>;

class TemplateRegistry {
public:
    void add(std::string name, TemplateBuilder build);
    const TemplateBuilder* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;

private:
    std::map<std::string, TemplateBuilder, std::less<>> templates_;
};

}  // namespace bm
