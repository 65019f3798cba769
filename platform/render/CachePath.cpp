/*
 * Chooses the cache directory from two environment values, treating empty and relative ones like
 * unset ones, and creates it on request.
 */
#include "platform/render/CachePath.h"

#include <cstdlib>
#include <system_error>

namespace bm {

std::filesystem::path resolveCachePath(const char* xdg, const char* home) {
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "brakmoor";
    if (home && *home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".cache" / "brakmoor";
    return std::filesystem::temp_directory_path() / "brakmoor-cache";
}

std::filesystem::path temporaryCachePath() {
    std::filesystem::path p = resolveCachePath(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    std::error_code ec;
    // With an error code this call reports failure without throwing; the path is returned either
    // way.
    std::filesystem::create_directories(p, ec);
    return p;
}

}  // namespace bm
