/*
 * Makes the weapons' paint textures in code and carries each player's choice of them to the other
 * players. WeaponSkins keeps a list of textures per weapon, built on first request, with the
 * default look at 0 and skin n at index n; addSkinApplier copies these lists onto a weapon set.
 * SharedWeaponSkins works in two directions: the owner's copy watches the applier and publishes
 * the skins as a text in a player property, and remote copies decode that text and paint their
 * models. Weapons are known by their position in SkinTable::weapons() throughout, so models and
 * skin lists must keep that order.
 */
#include "content/templates/WeaponSkins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "match/MatchProtocol.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"
#include "platform/render/Bitmap.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "profile/SkinApplier.h"

namespace bm::content {

namespace {

// Side of each texture in pixels. The 32 and 16 pixel tiles and the noise cells of 16 and 8 divide
// it evenly, which the wrapping in blotch() relies on.
constexpr int kSize = 64;

// A small repeatable hash noise in 0..1, so patterns look the same on every run.
float noise(int x, int y, std::uint32_t seed) {
    // The same x, y and seed give the same value; the unsigned arithmetic is meant to wrap.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Blocky value noise: cells of `cell` pixels, smoothed between corners.
float blotch(int x, int y, int cell, std::uint32_t seed) {
    const float fx = static_cast<float>(x) / static_cast<float>(cell), fy = static_cast<float>(y) / static_cast<float>(cell);
    // The cast rounds towards zero, which equals rounding down because x and y are never negative
    // here. With cells of 16, x = 20 is 1.25: column 1, a quarter of the way to column 2.
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    const int n = kSize / cell;  // wraps so the texture tiles
    // The corner after the last is the first one again: with cells of 16, x = 60 lies between
    // columns 3 and 0, so the right edge meets the left.
    auto at = [&](int cx, int cy) { return noise(cx % n, cy % n, seed); };
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

using Painter = std::function<Color(int x, int y)>;

// Calls the painter once per pixel with x and y in 0..63, so the patterns may use % and integer
// division without minding negative numbers.
std::shared_ptr<Texture> paint(const Painter& p) {
    Bitmap image(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) image.set(x, y, Color32(p(x, y)));
    return Texture::create(std::move(image));
}

// A skull-like mark (round head, two eye holes) centred in each 32-pixel tile.
bool skullMark(int x, int y, bool& eye) {
    // The head is a disc of radius 10 around (15.5, 14) plus a narrower block below it for the
    // jaw. Taking the absolute value of cx mirrors a single eye to both sides, 4 pixels out and
    // one row above the centre.
    const float cx = static_cast<float>(x % 32) - 15.5f, cy = static_cast<float>(y % 32) - 14.0f;
    const bool head = cx * cx + cy * cy < 100 || (std::abs(cx) < 5 && cy > 6 && cy < 13);
    const float ex = std::abs(cx) - 4.0f, ey = cy + 1.0f;
    // Written on each call, and true only within the head, so callers can tell a hole from the
    // background.
    eye = head && ex * ex + ey * ey < 6;
    return head;
}

// Skin names are compared exactly, and a name without a branch gets the stripes at the end.
// Radiation, Death, Skull, Wings, Sun and Verbena ignore the seed and look alike on every weapon;
// the others vary with it.
std::shared_ptr<Texture> pattern(const std::string& skin, std::uint32_t seed) {
    if (skin == "Camo")
        return paint([seed](int x, int y) {
            // Cutting smooth noise at fixed levels gives patches with hard edges: v = 0.5 falls in
            // the second colour.
            const float v = blotch(x, y, 16, seed);
            if (v < 0.35f) return Color(0.22f, 0.28f, 0.14f, 1);
            if (v < 0.55f) return Color(0.42f, 0.36f, 0.22f, 1);
            if (v < 0.75f) return Color(0.30f, 0.40f, 0.20f, 1);
            return Color(0.12f, 0.12f, 0.08f, 1);
        });
    if (skin == "Blood")
        return paint([seed](int x, int y) {
            // The pixel noise roughens the edges of the blotches; the weights add up to 1, so v
            // stays in 0..1.
            const float v = blotch(x, y, 8, seed) * 0.7f + noise(x, y, seed) * 0.3f;
            return v > 0.6f ? Color(0.25f, 0.0f, 0.02f, 1) : Color(0.70f, 0.05f, 0.06f, 1);
        });
    if (skin == "Radiation")
        return paint([](int x, int y) {
            // Diagonal bands 8 pixels wide. A pair takes 16, which divides 64, so they run on
            // across the texture's edges.
            return ((x + y) / 8) % 2 ? Color(0.08f, 0.08f, 0.06f, 1) : Color(0.98f, 0.85f, 0.05f, 1);
        });
    if (skin == "Flame")
        return paint([seed](int x, int y) {
            const float t = static_cast<float>(y) / kSize;  // row 0 at the top: flames rise from the bottom
            // The noise shifts the height by up to 0.175 either way, which makes the colour
            // borders flicker. At row 40 (t = 0.625) noise of 0.9 gives 0.765 and yellow, noise of
            // 0.1 gives 0.485 and orange.
            const float tongue = t + 0.35f * (blotch(x, y, 8, seed) - 0.5f);
            if (tongue > 0.7f) return Color(1.0f, 0.85f, 0.2f, 1);
            if (tongue > 0.45f) return Color(0.95f, 0.4f, 0.05f, 1);
            return Color(0.35f, 0.05f, 0.02f, 1);
        });
    if (skin == "Poison")
        return paint([seed](int x, int y) {
            const float v = blotch(x, y, 8, seed);
            return v > 0.7f ? Color(0.55f, 0.1f, 0.65f, 1) : Color(0.25f, 0.8f, 0.15f, 1);
        });
    if (skin == "Death")
        return paint([](int x, int y) {
            bool eye = false;
            const bool mark = skullMark(x, y, eye);
            // Eye holes take the background's colour, so the head looks pierced.
            return mark && !eye ? Color(0.85f, 0.85f, 0.78f, 1) : Color(0.05f, 0.05f, 0.06f, 1);
        });
    if (skin == "Skull")
        return paint([](int x, int y) {
            bool eye = false;
            const bool mark = skullMark(x, y, eye);
            return mark && !eye ? Color(0.95f, 0.95f, 0.95f, 1) : Color(0.45f, 0.05f, 0.08f, 1);
        });
    if (skin == "Lion")
        return paint([seed](int x, int y) {
            // Stripes about 21 pixels apart, bent by noise that shifts the wave by up to 3
            // radians.
            const float wave = std::sin(static_cast<float>(x) * 0.3f + 3.0f * blotch(x, y, 16, seed));
            return wave > 0.2f ? Color(0.85f, 0.62f, 0.18f, 1) : Color(0.45f, 0.25f, 0.08f, 1);
        });
    if (skin == "Sky")
        return paint([seed](int x, int y) {
            const float cloud = blotch(x, y, 16, seed);
            const float t = static_cast<float>(y) / kSize;
            return cloud > 0.62f ? Color(0.96f, 0.97f, 1.0f, 1) : Color(0.25f + 0.2f * t, 0.55f + 0.2f * t, 0.95f, 1);
        });
    if (skin == "Wings")
        return paint([](int x, int y) {
            // The distance from the middle of a 16 pixel column is added to the row, which bends
            // level bands of 6 rows into V shapes.
            const int chevron = (y + std::abs((x % 16) - 8)) / 6;
            return chevron % 2 ? Color(0.92f, 0.92f, 0.95f, 1) : Color(0.35f, 0.42f, 0.55f, 1);
        });
    if (skin == "Sun")
        return paint([](int x, int y) {
            const float dx = static_cast<float>(x % 32) - 15.5f, dy = static_cast<float>(y % 32) - 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The sine goes round 8 times in a full turn, giving eight rays around the core.
            const float ray = std::sin(std::atan2(dy, dx) * 8);
            if (r < 7) return Color(1.0f, 0.9f, 0.25f, 1);
            return ray > 0.3f ? Color(1.0f, 0.6f, 0.1f, 1) : Color(0.85f, 0.3f, 0.05f, 1);
        });
    if (skin == "Verbena")
        return paint([](int x, int y) {
            const float dx = static_cast<float>(x % 16) - 7.5f, dy = static_cast<float>(y % 16) - 7.5f;
            // Squared distance, without a root: below 4 is the centre of radius 2, and the petals
            // end at about 5.5 pixels. The sine of five times the angle makes five petals.
            const float r = dx * dx + dy * dy;
            if (r < 4) return Color(1.0f, 0.9f, 0.3f, 1);
            if (r < 30 && std::sin(std::atan2(dy, dx) * 5) > -0.2f) return Color(0.85f, 0.35f, 0.75f, 1);
            return Color(0.2f, 0.35f, 0.18f, 1);
        });
    // "Skin1" and any later skin: teal and white diagonal stripes, seeded so weapons differ.
    const float shift = static_cast<float>(seed % 7) / 14.0f;
    return paint([shift](int x, int y) {
        // Adding kSize keeps the sum positive. Without it the division would round towards zero
        // from both sides and the band around x = y would come out nearly twice as wide.
        return ((x - y + kSize) / 6) % 2 ? Color(0.05f + shift, 0.55f, 0.6f, 1) : Color(0.9f, 0.95f, 0.95f, 1);
    });
}

// The default look: dark gunmetal with fine machining lines, tinted a little per weapon.
std::shared_ptr<Texture> defaultLook(std::uint32_t seed) {
    const float tint = static_cast<float>(seed % 5) * 0.01f;
    return paint([tint, seed](int x, int y) {
        const float line = (y % 8 == 0) ? -0.04f : 0.0f;
        const float grain = (noise(x, y, seed) - 0.5f) * 0.03f;
        // Between 0.145 and 0.215 before the tint, which adds at most 0.04, so no channel leaves
        // 0..1.
        const float v = 0.2f + line + grain;
        return Color(v + tint, v + tint * 0.5f, v + 0.02f, 1);
    });
}

}  // namespace

WeaponSkins& WeaponSkins::of(App& app) { return app.state<WeaponSkins>(); }

// One list per weapon from the start; an empty list means its textures have not been made yet.
WeaponSkins::WeaponSkins() : lists_(SkinTable::weapons().size()) {}

int WeaponSkins::skinnableIndex(const std::string& weaponName) { return WeaponRoster::builtIn().skinnableIndex(weaponName); }

// The largest skin number of the weapon plus one, because index 0 is the default look. Skins 1, 2
// and 4 give 5, and a weapon without rows gives 1. An index past the table gives 0.
std::size_t WeaponSkins::skinsNeeded(std::size_t index) {
    if (index >= SkinTable::weapons().size()) return 0;
    int largest = 0;
    for (const SkinRow& r : SkinTable::rows())
        if (r.key == SkinTable::weapons()[index].key) largest = std::max(largest, r.skin);
    return static_cast<std::size_t>(largest) + 1;
}

// A number without a row also gives "Default". pattern() has no branch of that name, so a gap in
// the numbering is filled with the striped texture and later skins keep their index.
std::string WeaponSkins::skinName(std::size_t index, int skin) {
    if (index >= SkinTable::weapons().size() || skin <= 0) return "Default";
    for (const SkinRow& r : SkinTable::rows()) {
        if (r.key != SkinTable::weapons()[index].key || r.skin != skin) continue;
        const auto bar = r.itemName.find(" | ");
        return bar == std::string::npos ? r.itemName : r.itemName.substr(bar + 3);
    }
    return "Default";
}

const SkinGameData::Textures& WeaponSkins::textures(std::size_t index) {
    static const SkinGameData::Textures none;
    if (index >= lists_.size()) return none;
    auto& list = lists_[index];
    // Built once, in order of skin number, so that the position in the list is the skin. Adding n
    // to the seed gives each skin of a weapon its own noise.
    if (list.empty()) {
        const auto seed = static_cast<std::uint32_t>(std::hash<std::string>{}(SkinTable::weapons()[index].weapon));
        list.push_back(defaultLook(seed));
        for (std::size_t n = 1; n < skinsNeeded(index); ++n)
            list.push_back(pattern(skinName(index, static_cast<int>(n)), seed + static_cast<std::uint32_t>(n)));
    }
    return list;
}

// The list is empty only for an index outside the table; the material then has no texture.
std::shared_ptr<Material> WeaponSkins::defaultMaterial(std::size_t index) {
    return Material::make(Color::white(), textures(index).empty() ? nullptr : textures(index).front());
}

// Makes the textures of each weapon that data has a list for; a null list is passed over.
void WeaponSkins::fill(SkinGameData& data) {
    for (std::size_t i = 0; i < SkinTable::weapons().size(); ++i)
        if (SkinGameData::Textures* list = data.list(i)) *list = textures(i);
}

SkinApplier& addSkinApplier(App& app, GameObject& weaponSet, const std::map<std::size_t, MeshRenderer*>& bodies) {
    auto& data = weaponSet.AddComponent<SkinGameData>();
    // The lists are filled before the applier is given the data, so it never gets to see them
    // empty.
    WeaponSkins::of(app).fill(data);
    auto& applier = weaponSet.AddComponent<SkinApplier>();
    applier.skinData = data;
    for (const auto& [index, renderer] : bodies)
        if (index < applier.models.size() && renderer) applier.models[index] = renderer;
    return applier;
}

// Joins the item names of all weapons not in their default look. Skins {0, 2, 0} give just the
// name of the second weapon's skin 2, and all zeros give an empty text. A number without a row is
// left out. Since ';' separates entries, no item name may contain it.
std::string SharedWeaponSkins::encode(const std::vector<int>& skins) {
    std::string out;
    const auto& weapons = SkinTable::weapons();
    for (std::size_t i = 0; i < skins.size() && i < weapons.size(); ++i) {
        if (skins[i] <= 0) continue;
        for (const SkinRow& r : SkinTable::rows())
            if (r.key == weapons[i].key && r.skin == skins[i]) {
                if (!out.empty()) out += ';';
                out += r.itemName;
                break;
            }
    }
    return out;
}

// Reads what encode wrote, but takes nothing for granted because it comes from another player. Bad
// input never fails the whole: each refused part adds a reason, and weapons without a valid entry
// keep skin 0.
SharedWeaponSkins::Decoded SharedWeaponSkins::decode(const Value& published) {
    const auto& weapons = SkinTable::weapons();
    Decoded d;
    d.skins.assign(weapons.size(), 0);
    if (isNone(published)) return d;  // nothing published yet: every weapon in its default look
    const std::string* text = std::get_if<std::string>(&published);
    if (!text) {
        d.refused.push_back(std::string("a ") + valueTypeName(valueType(published)) + ", not a text");
        return d;
    }
    // Checked before the text is split, so an oversized value costs no searching.
    if (text->size() > kMaxTextLength) {
        d.refused.push_back(std::to_string(text->size()) + " bytes, longer than any set of skins");
        return d;
    }
    std::size_t start = 0;
    // The last entry sets start to size + 1, which ends the loop. A ';' at the very end leaves
    // start equal to size, where substr is still allowed and gives an empty entry that is skipped.
    while (start <= text->size()) {
        std::size_t end = text->find(';', start);
        if (end == std::string::npos) end = text->size();
        const std::string name = text->substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        const SkinRow* row = nullptr;
        for (const SkinRow& r : SkinTable::rows())
            if (r.itemName == name) row = &r;
        // The table's size stands for "not found"; it stays that way if no row has the name or the
        // row's key belongs to no weapon.
        std::size_t weapon = weapons.size();
        for (std::size_t i = 0; row && i < weapons.size(); ++i)
            if (weapons[i].key == row->key) weapon = i;
        if (weapon == weapons.size()) {
            // The name is cut to 64 bytes, so a long one cannot swell the message.
            d.refused.push_back("no skin named \"" + name.substr(0, 64) + "\"");
        } else if (d.skins[weapon] != 0) {
            // The first entry for a weapon stands.
            d.refused.push_back("a second skin for " + weapons[weapon].weapon);
        } else {
            d.skins[weapon] = row->skin;
        }
    }
    return d;
}

void SharedWeaponSkins::Awake() { on("OnPlayerPropertiesChanged", &SharedWeaponSkins::OnPlayerPropertiesChanged); }

// An object without a NetworkView counts as the player's own.
bool SharedWeaponSkins::remoteCopy() const {
    NetworkView* v = GetComponent<NetworkView>();
    return v && !v->isMine();
}

// The owner may have published before this copy existed, in which case no change event is coming
// for it.
void SharedWeaponSkins::Start() {
    if (remoteCopy()) show();
}

// Only the owner's copy gets past the first check. It compares the worn skins with those last sent
// on each update and sends on a difference, so whoever changes a skin need not report it.
void SharedWeaponSkins::Update() {
    if (remoteCopy()) return;
    SkinApplier* applier = worn.get();
    Network* n = Network::of(app());
    // Leaves published_ untouched, so a choice made outside a room goes out on the first update
    // inside one.
    if (!applier || !n || !n->client().inRoom()) return;
    std::vector<int> skins(applier->weaponSkinID.size());
    for (std::size_t i = 0; i < skins.size(); ++i) skins[i] = applier->weaponSkinID[i];
    if (skins == published_) return;
    published_ = skins;
    // The full set is sent each time, not just the change, so a reader needs no earlier value.
    n->client().setPlayerProperties(n->client().localPlayer(), {{match::kPropWeaponSkins, Value{encode(skins)}}});
}

void SharedWeaponSkins::OnPlayerPropertiesChanged(PlayerRef player) {
    NetworkView* v = GetComponent<NetworkView>();
    // The event can concern any player; only the owner of this object matters here.
    if (remoteCopy() && player && player == v->owner()) show();
}

void SharedWeaponSkins::show() {
    NetworkView* v = GetComponent<NetworkView>();
    const PlayerRef owner = v ? v->owner() : nullptr;
    const Value published = owner ? owner->property(match::kPropWeaponSkins) : Value{};
    // Compares the raw value before decoding, so an unchanged property is neither painted again
    // nor are its refusals reported twice. The models must be set by the first call, because the
    // same value will not paint them later.
    if (shown_ && *shown_ == published) return;
    shown_ = published;
    const Decoded d = decode(published);
    // Refusals are only reported; the entries that were accepted are still painted below.
    if (!d.refused.empty())
        if (Network* n = Network::of(app()))
            for (const std::string& why : d.refused) n->refuse(RefusalKind::BadValue, owner, match::kPropWeaponSkins, why);
    WeaponSkins& looks = WeaponSkins::of(app());
    for (std::size_t i = 0; i < models.size() && i < d.skins.size(); ++i) {
        MeshRenderer* r = models[i].get();
        const SkinGameData::Textures& list = looks.textures(i);
        if (!r || !r->material || list.empty()) continue;
        const auto skin = static_cast<std::size_t>(d.skins[i]);
        // Sets the texture on the material the renderer holds, so another renderer with the same
        // material changes too. A skin number past the list falls back to the default look at 0.
        r->material->mainTexture = list[skin < list.size() ? skin : 0];
    }
}

}  // namespace bm::content
