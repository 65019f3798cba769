#pragma once
// Which item name sets which worn-skin key to which skin number, and the twelve skinnable weapons.
// The default tables are data in SkinTable.cpp. Item names are compared exactly (a space on each
// side of the "|"); an item whose name is in no row can be kept and sold but not equipped.
#include <array>
#include <string>
#include <vector>

namespace bm {

struct SkinRow {
    std::string itemName;  // "AK47 | Lion"
    std::string key;       // worn-skin key, "AK47"
    int skin = 0;          // skin number stored under the key
};

struct SkinnableWeapon {
    std::string weapon;       // "DEAGLE"
    std::string key;          // "Deagle"
    std::string textureList;  // SkinGameData's list, "DeagleSkins"
    std::string renderer;     // skindeneme1's model renderer (and the model object's name), "Deagle"
};

struct SkinTable {
    static constexpr std::size_t kWeapons = 12;

    // The rows in the order in which equip and sell test them.
    static const std::vector<SkinRow>& rows();
    // DAO, SAR21, M4V1, M39, MP5, DEAGLE, M87, M79, AK47, RPG, STW, BLASER.
    static const std::array<SkinnableWeapon, kWeapons>& weapons();
    // The keys of the six weapons whose skins the timed rewards lend:
    // AK47, MP5, M87, Deagle, Blaser, RPG.
    static const std::array<std::string, 6>& timedRewardKeys();
};

}  // namespace bm
