#include "profile/ShopWeapons.h"

#include "profile/ProfileKeys.h"

namespace bm {

const std::array<ShopWeapon, 3>& ShopWeapons::all() {
    static const std::array<ShopWeapon, 3> table = {{
        {"AWP", 5000, keys::AWPUnlock},
        {"MK16", 2000, keys::MK16Unlock},
        {"SR25", 3000, keys::SR25Unlock},
    }};
    return table;
}

int ShopWeapons::indexOf(const std::string& name) {
    const auto& t = all();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace bm
