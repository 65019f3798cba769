/*
 * Runs the case screen from the list of cases to the sale of a drop. Start prepares the stored
 * counters and the cards; caseOpenButton spends a key and has CasesRandom lay out the strip;
 * Update then calls roll until a tile rests under the line and showDrop presents it. The tile's
 * name carries case, tier and item through all of this: it is written when the strip is built,
 * parsed for the price and stored as the inventory record. SellItem sets up an offer that
 * SellThisItem or UseSkin completes.
 */
#include "profile/CaseScreen.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/Text.h"
#include "platform/math/Mathf.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/store/SecureStore.h"
#include "profile/ItemCode.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"
#include "profile/SkinTable.h"

namespace bm {

namespace {

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}

// Copies of UI elements are flattened as the screens expect; copies that carry a 2D collider keep
// a z scale of 1, because a zero scale would leave their collider without an inverse transform.
constexpr Vector3 kFlatScale{1.0f, 1.0f, 0.0f};
constexpr Vector3 kColliderScale{1.0f, 1.0f, 1.0f};

// Position and rotation are reset so that a copy does not keep the template's own placement under
// its new parent.
GameObject& copyUnder(App& app, const GameObject& original, GameObject* parent) {
    GameObject& copy = app.Instantiate(original, parent);
    copy.transform().localPosition = Vector3::zero();
    copy.transform().localRotation = Quaternion::identity();
    copy.transform().localScale = copy.GetComponent<BoxCollider2D>() ? kColliderScale : kFlatScale;
    return copy;
}

}  // namespace

float& CaseScreen::rollSpeed(App& app) { return app.state<Statics>().rollSpeed; }
int& CaseScreen::iNum(App& app) { return app.state<Statics>().iNum; }

// The limits are tested in rising order, so each line takes what the earlier ones left. Out of
// 1000 draws that is 501 for tier 0, 220 repeats, then 110, 120, 40 and 9 for tiers 1 to 4.
int CaseScreen::tierOfDraw(int r) {
    if (r <= 500) return 0;
    if (r <= 720) return -1;
    if (r <= 830) return 1;
    if (r <= 950) return 2;
    if (r <= 990) return 3;
    return 4;
}

int CaseScreen::achievementOfTier(int tier) {
    switch (tier) {
        case 0: return 2;
        case 3: return 3;
        case 4: return 1;
        default: return -1;
    }
}

void CaseScreen::sound(const std::string& name) {
    if (playSound) playSound(name);
}

int CaseScreen::draw() { return drawOverride ? drawOverride() : app().random().RangeInt(0, 999); }

void CaseScreen::Start() {
    App& a = app();
    SecureStore& s = a.secureStore();
    watch_.watch(a, [ref = Ref<CaseScreen>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    if (!s.HasKey(keys::InvCount)) s.SetInt(keys::InvCount, 0);
    caseOpen = false;
    // The speed lives in the App and outlasts a scene load; without this reset the next strip
    // would begin with the 0 of the last one.
    rollSpeed(a) = kStartSpeed;
    rollPower = kStartPower;
    setActive(caseViewPanel, true);
    setActive(caseRandomPanel, false);
    setActive(KeyMessagePanel, false);
    setActive(droppedWeaponPanel, false);
    setActive(sellPanel, false);
    soundCheck = false;
    for (std::size_t i = 0; i < casesList.size(); ++i) {
        std::string k = keys::key(static_cast<int>(i));
        // Only a missing counter gets the starting number; a stored 0 stays 0, so spent keys do
        // not come back.
        if (!s.HasKey(k)) s.SetInt(k, startKeyCount);
    }
    for (int k = 0; k < Case::kTiers; ++k) {
        GameObject* tile = WeaponLevelPrefabs[static_cast<std::size_t>(k)].get();
        Image* shown = weaponImages[static_cast<std::size_t>(k)].get();
        if (!tile || !shown) continue;
        if (Image* own = tile->GetComponent<Image>()) shown->sprite = own->sprite;
    }
    if (!s.HasKey(keys::CasesAll)) s.SetInt(keys::CasesAll, 0);
    // Comes after the key counters are created, because the cards print them.
    CreateCases();
}

// Writes each case into the one card template and then copies it, so the copy must stay the last
// step of the loop. The button's name has to be set by then too, as ButtonId reads the case index
// from it.
void CaseScreen::CreateCases() {
    App& a = app();
    GameObject* card = casePrefab.get();
    if (!card) return;
    for (std::size_t i = 0; i < casesList.size(); ++i) {
        const Case& c = casesList[i];
        const int index = static_cast<int>(i);
        if (Text* t = caseName.get()) t->text = c.caseName + " CASE";
        if (Image* img = caseImg.get()) img->sprite = c.caseImage;
        if (Image* img = caseKeyImg.get()) img->sprite = c.caseKeyImage;
        if (Text* t = caseKeyCount.get()) t->text = std::to_string(a.secureStore().GetInt(keys::key(index)));
        if (GameObject* b = OpenButton.get()) b->setName(std::to_string(index));
        copyUnder(a, *card, caseContent.get());
    }
}

void CaseScreen::caseOpenButton(int currentCase) {
    App& a = app();
    if (currentCase < 0 || static_cast<std::size_t>(currentCase) >= casesList.size()) {
        a.log().warning("CaseScreen: there is no case " + std::to_string(currentCase) + " in the catalogue");
        return;
    }
    SecureStore& s = a.secureStore();
    const std::string keyName = keys::key(currentCase);
    if (s.GetInt(keyName) <= 0) {
        sound("Info");
        setActive(KeyMessagePanel, true);
        setActive(caseViewPanel, false);
        return;
    }
    setActive(caseRandomPanel, true);
    setActive(caseViewPanel, false);
    caseOpen = !caseOpen;
    // The braking per second, which sets how long the strip runs: from a speed of 890, a power of
    // 60 takes about 14.8 seconds and 149 about 6.
    rollPower = static_cast<float>(a.random().RangeInt(60, 149));
    // The key and both counters are settled at the opening, not at the drop, so discarding the
    // drop returns nothing.
    s.SetInt(keyName, s.GetInt(keyName) - 1);
    s.SetInt(keys::achievement(0), s.GetInt(keys::achievement(0)) + 1);
    s.SetInt(keys::achievement(4), s.GetInt(keys::achievement(4)) + 1);
    CasesRandom(currentCase);
}

void CaseScreen::CasesRandom(int caseID) {
    App& a = app();
    if (caseID < 0 || static_cast<std::size_t>(caseID) >= casesList.size()) return;
    const Case& c = casesList[static_cast<std::size_t>(caseID)];
    for (int n = 0; n < kTiles; ++n) {
        const int tier = tierOfDraw(draw());
        // A repeat skips this block and leaves weaponIndex, dropId and the picture as they were.
        // Draws of 100, 600 and 960 give a tier 0 tile, the same tile again and a tier 3 tile.
        if (tier >= 0) {
            const std::vector<CaseItem>& list = *c.tier(tier);
            if (list.empty()) continue;  // the catalogue loader never lets this happen
            weaponIndex = tier;
            dropId = a.random().RangeInt(0, static_cast<int>(list.size()) - 1);
            if (Image* img = weaponImages[static_cast<std::size_t>(tier)].get())
                img->sprite = list[static_cast<std::size_t>(dropId)].itemSprite;
        }
        GameObject* tile = WeaponLevelPrefabs[static_cast<std::size_t>(weaponIndex)].get();
        if (!tile) continue;
        GameObject& copy = copyUnder(a, *tile, rollPanel.get());
        // This name is the only record of what the tile is; showDrop and ApplyButton both work
        // from it.
        copy.setName(ItemCode::format(caseID, weaponIndex, dropId));
    }
}

void CaseScreen::Update() {
    if (caseOpen) roll();
}

// Slows the strip, finds the tile under the line and handles four cases: a tile passing, a tile at
// rest, a stop between tiles and a gap passing.
void CaseScreen::roll() {
    App& a = app();
    float& speed = rollSpeed(a);
    const float dt = a.time().deltaTime;
    // With a power of 60 and a frame of 0.02 seconds the step is 1.2, so -890 becomes -888.8.
    // MoveTowards does not overshoot, so the speed ends at exactly 0 and the comparisons below
    // hold.
    speed = Mathf::MoveTowards(speed, 0.0f, rollPower * dt);

    GameObject* hitTile = nullptr;
    if (GameObject* line = lineChecker.get()) {
        Vector3 p = line->transform().position();
        RaycastHit2D hit = Physics2D::Raycast(a, Vector2(p.x, p.y), Vector2(0.0f, 1.0f));
        if (hit) hitTile = &hit.collider->gameObject();
    }
    checkSprite = hitTile;

    if (hitTile && speed != 0.0f) {
        // Sounds once per tile: the name is kept and the flag set, and when another name comes
        // under the line tickCheck clears the flag, so the new tile sounds on the next frame.
        if (!soundCheck) {
            sound("Roll");
            indexCheck = hitTile->name();
            soundCheck = true;
        }
        tickCheck(hitTile);
    } else if (hitTile) {
        GameObject* panel = droppedWeaponPanel.get();
        // A resting tile is hit again on every frame; this test keeps showDrop, and the counters
        // it raises, to one run per drop.
        const bool shown = panel ? panel->activeSelf() : dropShown_;
        if (!shown) showDrop(*hitTile);
        tickCheck(hitTile);
    } else if (speed == 0.0f) {
        // The strip stopped between two tiles, so it gets a small push to the left. With a power
        // of 100 and a frame of 0.02 seconds the speed becomes -8 and is braked to 0 again over
        // the next four frames.
        speed = Mathf::MoveTowards(-10.0f, 3.0f, rollPower * dt);
    } else {
        // Forgets the last tile, so the next one sounds even if it is a repeat with the same name.
        indexCheck = "#";
    }
}

void CaseScreen::showDrop(GameObject& tile) {
    App& a = app();
    SecureStore& s = a.secureStore();
    if (Image* shown = droppedWeaponImage.get())
        if (Image* own = tile.GetComponent<Image>()) shown->sprite = own->sprite;
    s.SetInt(keys::CasesAll, s.GetInt(keys::CasesAll) + 1);
    ItemCode code = ItemCode::parseLenient(tile.name());
    const CaseItem* item = nullptr;
    // Only the case index needs a check here; item returns null for a tier or item index outside
    // the lists.
    if (code.caseIndex >= 0 && static_cast<std::size_t>(code.caseIndex) < casesList.size())
        item = casesList[static_cast<std::size_t>(code.caseIndex)].item(code.tier, code.item);
    if (item) {
        if (Text* t = droppedWeaponPrice.get()) t->text = Money::format(item->itemPrice);
        if (int ach = achievementOfTier(code.tier); ach >= 0)
            s.SetInt(keys::achievement(ach), s.GetInt(keys::achievement(ach)) + 1);
    } else {
        a.log().warning("CaseScreen: the tile \"" + tile.name() + "\" names no item of the catalogue; no price shown");
    }
    sound("OpenCase");
    setActive(droppedWeaponPanel, true);
    dropShown_ = true;
}

void CaseScreen::tickCheck(const GameObject* tile) {
    if (tile && indexCheck != tile->name()) soundCheck = false;
}

// Records are numbered from 0 and the count is the next free number: with a count of 4 the drop
// goes into record 4 and the count becomes 5.
void CaseScreen::ApplyButton() {
    App& a = app();
    if (GameObject* tile = checkSprite.get()) {
        SecureStore& s = a.secureStore();
        const int n = s.GetInt(keys::InvCount);
        s.SetString(keys::invId(n), tile->name());
        s.SetInt(keys::InvCount, n + 1);
    } else {
        a.log().warning("CaseScreen: no tile lies under the line checker; nothing kept");
    }
    CancelButton();
}

// Keeping and discarding both end here. Loading the scene again lets Start bring back the panels
// and the speed for another opening.
void CaseScreen::CancelButton() {
    caseOpen = !caseOpen;
    app().LoadScene(kCaseScene);
}

void CaseScreen::BuyMoreKeys() { setActive(KeyMessagePanel, false); }

void CaseScreen::SellItem(int c, int l, int w, int n) {
    App& a = app();
    const CaseItem* item = nullptr;
    if (c >= 0 && static_cast<std::size_t>(c) < casesList.size()) item = casesList[static_cast<std::size_t>(c)].item(l, w);
    if (!item) {
        // Opening the panel with the previous item's name and price would sell this record for
        // another item's money, so an item outside the catalogue opens nothing.
        a.log().warning("CaseScreen: record " + std::to_string(n) + " (" + ItemCode::format(c, l, w) +
                        ") is not an item of the catalogue; not offered for sale");
        return;
    }
    // sName, nprice and the record number together form the offer that SellThisItem acts on, so
    // they must be set for the same item.
    sName = ItemCode::format(c, l, w);
    if (Text* t = nameSell.get()) t->text = item->itemName;
    if (Image* img = spriteSell.get()) img->sprite = item->itemSprite;
    nprice = item->itemPrice;
    if (Text* t = priceSell.get()) t->text = Money::format(nprice);
    iNum(a) = n;
    sound("Info");
    setActive(sellPanel, true);
}

void CaseScreen::SellThisItem() {
    App& a = app();
    SecureStore& s = a.secureStore();
    const std::string shownName = nameSell ? nameSell->text : std::string();
    for (const SkinRow& row : SkinTable::rows())
        if (row.itemName == shownName) s.SetInt(row.key, 0);
    const std::string record = keys::invId(iNum(a));
    // The record must still hold the item on offer. After a sale it holds the sold mark, so a
    // second press pays nothing.
    if (sName != s.GetString(record)) return;
    // The record is overwritten in place and the count stays, so the other records keep their
    // numbers.
    s.SetString(record, keys::SoldItem);
    Money::credit(s, nprice);
    setActive(sellPanel, false);
    a.LoadScene(kInventoryScene);
}

void CaseScreen::UseSkin() {
    SecureStore& s = app().secureStore();
    // Clearing the timed reward comes first; if the chosen skin shares one of its keys, the value
    // written below then survives.
    if (s.GetInt(keys::Timedreward) == 1) {
        for (const std::string& k : SkinTable::timedRewardKeys()) s.SetInt(k, 0);
        s.SetInt(keys::Timedreward, 0);
    }
    const std::string shownName = nameSell ? nameSell->text : std::string();
    for (const SkinRow& row : SkinTable::rows())
        if (row.itemName == shownName) s.SetInt(row.key, row.skin);
    setActive(sellPanel, false);
}

}  // namespace bm
