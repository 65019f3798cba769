#pragma once
// Builds a named object template at a pose; an empty name means "none" and builds nothing.
#include <string_view>

#include "platform/core/App.h"

namespace bm {

inline GameObject* spawnTemplate(App& app, std::string_view name, const Vector3& position, const Quaternion& rotation) {
    if (name.empty()) return nullptr;
    return app.InstantiateTemplate(name, position, rotation);
}

}  // namespace bm
