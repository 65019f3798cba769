#pragma once
// The bounds within which values from other players are believed, per App (App::state). The
// content sets them from its weapon tuning when it builds a map; the defaults serve scenes built
// without it (tests). A value outside them is refused where it lands and counted (Network::refuse).
#include <cmath>
#include <cstddef>
#include <string>

namespace bm::match {

struct PeerLimits {
    // The damage of the strongest weapon's bullet, pellet, blow or blast, before a hit
    // collider's extra; a hit's damage may be at most this plus the victim's largest extra.
    float strongestWeaponDamage = 200;
    // Strings a peer sends: names as long as the lobby's name fields allow, other texts (team
    // names, feed texts, clip and weapon names) up to this many bytes.
    std::size_t maxNameLength = 15;
    std::size_t maxTextLength = 64;
    // Positions a peer streams: anything farther from the origin is no place of a map.
    float maxCoordinate = 100000;
};

inline bool finite(float v) { return std::isfinite(v); }

// Characters (UTF-8 code points) of a text, as a text field counts them.
inline std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace bm::match
