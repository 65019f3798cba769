#include "profile/SkinGameData.h"

namespace bm {

SkinGameData::Textures* SkinGameData::list(std::size_t index) {
    std::array<Textures*, 12> lists = {&DaoSkins, &Sar21Skins, &M4V1Skins, &M39Skins, &MP5Skins, &DeagleSkins,
                                       &M87Skins, &M79Skins, &AK47Skins, &RPGSkins,  &STWSkins,   &BlaserSkins};
    return index < lists.size() ? lists[index] : nullptr;
}

}  // namespace bm
