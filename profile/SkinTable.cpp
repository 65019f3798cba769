#include "profile/SkinTable.h"

#include "profile/ProfileKeys.h"

namespace bm {

const std::vector<SkinRow>& SkinTable::rows() {
    static const std::vector<SkinRow> table = {
        {"BLASER | Camo", keys::Blaser, 1},   {"BLASER | Blood", keys::Blaser, 2}, {"STW | Radiation", keys::STW, 1},
        {"RPG | Flame", keys::RPG, 1},        {"AK47 | Poison", keys::AK47, 1},    {"AK47 | Death", keys::AK47, 2},
        {"AK47 | Camo", keys::AK47, 3},       {"AK47 | Lion", keys::AK47, 4},      {"M79 | Skin1", keys::M79, 1},
        {"M87 | Verbena", keys::M87, 1},      {"M87 | Skull", keys::M87, 2},       {"DEAGLE | Sun", keys::Deagle, 1},
        {"DEAGLE | Skull", keys::Deagle, 2},  {"MP5 | Sky", keys::MP5, 1},          {"MP5 | Wings", keys::MP5, 2},
        {"M39 | Camo", keys::M39, 1},         {"DAO | Skin1", keys::Dao1, 1},      {"M4V1 | Skin1", keys::M4V1, 1},
        {"SAR21 | Sky", keys::Sar21, 1},
    };
    return table;
}

const std::array<SkinnableWeapon, SkinTable::kWeapons>& SkinTable::weapons() {
    static const std::array<SkinnableWeapon, kWeapons> table = {{
        {"DAO", keys::Dao1, "DaoSkins", "DAO"},
        {"SAR21", keys::Sar21, "Sar21Skins", "SAR21"},
        {"M4V1", keys::M4V1, "M4V1Skins", "M4v1"},
        {"M39", keys::M39, "M39Skins", "M39"},
        {"MP5", keys::MP5, "MP5Skins", "MP5"},
        {"DEAGLE", keys::Deagle, "DeagleSkins", "Deagle"},
        {"M87", keys::M87, "M87Skins", "M87"},
        {"M79", keys::M79, "M79Skins", "M79"},
        {"AK47", keys::AK47, "AK47Skins", "AK47"},
        {"RPG", keys::RPG, "RPGSkins", "RPG"},
        {"STW", keys::STW, "STWSkins", "STW"},
        {"BLASER", keys::Blaser, "BlaserSkins", "Blaser"},
    }};
    return table;
}

const std::array<std::string, 6>& SkinTable::timedRewardKeys() {
    static const std::array<std::string, 6> table = {keys::AK47, keys::MP5, keys::M87, keys::Deagle, keys::Blaser, keys::RPG};
    return table;
}

}  // namespace bm
