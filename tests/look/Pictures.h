#pragma once
// Where the look tests keep their pictures: $BM_SCREENSHOTS_DIR (a folder of the build tree), with
// half-size copies in its gallery/ for the README.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/Bitmap.h"
#include "platform/render/GltfModel.h"

namespace bm::test {

inline std::filesystem::path shotsDir() {
    const char* d = std::getenv("BM_SCREENSHOTS_DIR");
    std::filesystem::path p = d && *d ? d : std::filesystem::temp_directory_path() / "brakmoor-look";
    std::filesystem::create_directories(p / "gallery");
    return p;
}

// Keeps a picture at full size and at half size.
inline void keep(const Bitmap& b, const std::string& name) {
    EXPECT_TRUE(b.writePng(shotsDir() / (name + ".png"), 3));
    EXPECT_TRUE(shrinkToFit(b, b.width / 2).writePng(shotsDir() / "gallery" / (name + ".png"), 3));
}

}  // namespace bm::test
