#pragma once
// The kind of a first-person weapon; the values travel with saved scenes and fire events.
#include <cstdint>

namespace bm {

enum class gunType : std::int32_t {
    MACHINE_GUN = 0,
    GRENADE_LAUNCHER = 1,
    SHOTGUN = 2,
    KNIFE = 3,
};

}  // namespace bm
