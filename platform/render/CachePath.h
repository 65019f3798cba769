#pragma once
// The temporary cache directory: $XDG_CACHE_HOME/brakmoor, or ~/.cache/brakmoor when that is unset
// or not absolute (the desktop convention), or the system temp directory when neither is known.
#include <filesystem>
#include <string>

namespace bm {

// The path for the given environment values (null when unset); creates nothing.
std::filesystem::path resolveCachePath(const char* xdgCacheHome, const char* home);
// The path for this process's environment, created when missing.
std::filesystem::path temporaryCachePath();

}  // namespace bm
