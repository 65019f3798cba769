/*
 * Builds the pieces that the case screens share. Some are templates, namely the roll tile, cards,
 * slot and item, which are put under a holder and get no listeners here. The others, such as the
 * modal layer and the money offer, are used where they are built, and the offer's buttons are
 * wired on the spot. The card builders return pointers to the template's own components, so a
 * screen writes through them first and copies the card afterwards.
 */
#include "content/templates/CaseTemplates.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "content/templates/SkinArt.h"
#include "content/ui/Widgets.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "content/templates/ScreenSounds.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/physics/BoxCollider2D.h"
#include "profile/ButtonId.h"
#include "profile/MoneyAdOffer.h"
#include "profile/Item.h"
#include "profile/Slot.h"

namespace bm::content {

namespace {

using ui::Theme;

}  // namespace

Button& caseButton(App& app, const std::string& name, GameObject& parent, Vector2 position, Vector2 size,
                   const std::string& label, Color color, int fontSize, Vector2 anchor) {
    // Tinting a light picture keeps the colour as bright as the theme gives it.
    static const Sprite face = ui::gradientSprite(Color(1, 1, 1, 1), Color(0.78f, 0.78f, 0.8f, 1));
    Button& b = ui::button(app, name, &parent, position, size, label, color, fontSize);
    b.GetComponent<Image>()->sprite = face;
    auto* rt = b.gameObject().GetComponent<RectTransform>();
    // Putting both anchors on one point keeps the size fixed and makes `position` an offset from
    // that point. With anchor {1, 1}, a position of {-200, -80} lies 200 left of and 80 below the
    // parent's top right corner.
    rt->anchorMin = rt->anchorMax = anchor;
    return b;
}

Color boxColor() { return Color(0.11f, 0.13f, 0.18f, 1); }

GameObject& makeRollTile(App& app, GameObject& holder, int tier) {
    // A plain card of the tier until an opening paints an item on it; made once per process.
    static const std::array<Sprite, Case::kTiers> blank = [] {
        std::array<Sprite, Case::kTiers> out;
        for (int t = 0; t < Case::kTiers; ++t) out[static_cast<std::size_t>(t)] = skinCardSprite("", t, tierColor(t));
        return out;
    }();
    GameObject& tile = ui::centred(app, std::string("Tile") + tierName(tier), &holder, {0, 0}, kTileSize);
    // Guards the array index: a tier of -1 cast to size_t would lie far outside the array. A tier
    // out of range gets an empty sprite instead.
    const bool known = tier >= 0 && tier < Case::kTiers;
    tile.AddComponent<Image>(known ? blank[static_cast<std::size_t>(tier)] : Sprite());
    // The collider covers the whole tile. With tiles kTileSpacing (256) apart and 240 wide, 16
    // units between neighbours hold no collider.
    tile.AddComponent<BoxCollider2D>(kTileSize);
    return tile;
}

CaseCardParts makeCaseCard(App& app, GameObject& holder) {
    // These point into the template, so a later write changes what the next copy takes and not the
    // copies already made.
    CaseCardParts parts;
    GameObject& card = ui::centred(app, "CaseCard", &holder, {0, 0}, kCaseCardSize);
    ui::background(card, Theme::panel());
    GameObject& strip = ui::rect(app, "CaseTitle", &card, {0, 1}, {1, 1}, {0, -45}, {0, 90});
    ui::background(strip, Theme::panelLight());
    parts.name = &ui::caption(app, "CaseName", &strip, "", {40, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    parts.image = &ui::picture(app, "CaseImage", &card, {0, 105}, {360, 270}, Sprite());
    GameObject& keys = ui::centred(app, "KeyRow", &card, {0, -95}, {380, 84});
    ui::background(keys, Theme::background());
    parts.keyImage = &ui::picture(app, "KeyImage", &keys, {-140, 0}, {72, 72}, Sprite());
    parts.keyCount = &ui::text(app, "KeyCount", &keys, {-40, 0}, {100, 76}, "0",
                               {52, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    ui::text(app, "KeysWord", &keys, {100, 0}, {160, 60}, "KEYS", {30, Theme::textDim(), TextAnchor::MiddleLeft});
    Button& open = caseButton(app, "OpenButton", card, {0, -232}, {380, 110}, "OPEN", Theme::accent(), 46);
    parts.openButton = &open.gameObject();
    // Sits on the button's own object and is returned, so that the screen can set it on the
    // template before copying.
    parts.buttonId = &open.gameObject().AddComponent<ButtonId>();
    parts.card = &card;
    return parts;
}

GameObject& makeSlotTemplate(App& app, GameObject& holder) {
    GameObject& slot = ui::centred(app, "Slot", &holder, {0, 0}, kSlotSize);
    // The colour is in the sprite itself, so the white tint shows it unchanged.
    slot.AddComponent<Image>(ui::flatSprite(Theme::panelLight()), Color::white());
    slot.AddComponent<Slot>();
    return slot;
}

GameObject& makeItemTemplate(App& app, GameObject& holder) {
    GameObject& item = ui::fill(app, "ItemTemplate", &holder, 6);
    item.setTag(Item::kTag);
    item.AddComponent<Image>();
    item.AddComponent<Button>();
    // Given the slot's size outright, because the item's rectangle is stretched to its parent and
    // has no fixed size of its own.
    item.AddComponent<BoxCollider2D>(kSlotSize);
    item.AddComponent<Item>();
    // The first child is the stack count the inventory writes.
    GameObject& count = ui::anchored(app, "Count", &item, {1, 1}, {-32, -24}, {56, 40});
    // Neither the badge's picture nor its text takes raycasts, so a pointer over the badge meets
    // the item's own image.
    count.AddComponent<Image>(Color(0, 0, 0, 0.7f)).raycastTarget = false;
    Text& t = count.AddComponent<Text>("1");
    t.fontSize = 28;
    t.fontStyle = FontStyle::Bold;
    t.color = Theme::text();
    t.alignment = TextAnchor::MiddleCenter;
    t.raycastTarget = false;
    return item;
}

AchievementCardParts makeAchievementCard(App& app, GameObject& holder) {
    AchievementCardParts parts;
    GameObject& card = ui::centred(app, "AchievementCard", &holder, {0, 0}, kAchievementCardSize);
    ui::background(card, Theme::panelLight());
    // Placed from the card's left edge.
    auto left = [&](const std::string& n, Vector2 pos, Vector2 size) { return &ui::anchored(app, n, &card, {0, 0.5f}, pos, size); };
    // The columns follow one another from the left edge: medal 30 to 140, texts and bar 170 to
    // 770. The progress text, placed from the centre at 590, takes 770 to 1010 and the completed
    // medal 1052 to 1148. Widening one column means moving the next.
    parts.image = &left("Medal", {85, 0}, {110, 110})->AddComponent<Image>();
    parts.image->raycastTarget = false;
    GameObject* name = left("Name", {470, 38}, {600, 52});
    parts.name = &ui::caption(app, "NameText", name, "", {38, Theme::text(), TextAnchor::MiddleLeft, FontStyle::Bold});
    GameObject* desc = left("Description", {470, -8}, {600, 40});
    parts.description = &ui::caption(app, "DescriptionText", desc, "", {28, Theme::textDim(), TextAnchor::MiddleLeft});
    GameObject* bar = left("ProgressBar", {470, -50}, {600, 22});
    ui::background(*bar, Theme::background());
    GameObject& fill = ui::fill(app, "ProgressFill", bar);
    Image& fillImage = fill.AddComponent<Image>(Theme::good());
    // A filled image is cropped by its fill amount, not resized: at 0.25 the left quarter of the
    // bar shows.
    fillImage.type = ImageType::Filled;
    fillImage.fillMethod = FillMethod::Horizontal;
    fillImage.raycastTarget = false;
    parts.progress = &fillImage;
    parts.progressText = &ui::text(app, "ProgressText", &card, {300, 0}, {240, 60}, "",
                                   {40, Theme::text(), TextAnchor::MiddleRight, FontStyle::Bold});
    parts.completed = &ui::picture(app, "Completed", &card, {510, 0}, {96, 96}, medalSprite(Theme::good()));
    parts.card = &card;
    return parts;
}

// The layer is returned active. The caller adds its panel and then hides the layer, as
// addMoneyOffer does.
GameObject& modalLayer(App& app, const std::string& name, GameObject& parent) {
    GameObject& layer = ui::fill(app, name, &parent);
    // A button with no listener takes the clicks meant for what lies under the dimmed screen.
    layer.AddComponent<Image>(ui::flatSprite(Color::black(), 4, 4), Color(1, 1, 1, 0.72f));
    layer.AddComponent<Button>();
    return layer;
}

// The component goes on `host` and not on the layer, which is inactive while no offer is open.
// `offerButton` belongs to the caller and only gains a listener here.
MoneyAdOffer& addMoneyOffer(App& app, GameObject& host, GameObject& overlayParent, Button& offerButton,
                            const std::function<void(const std::string&)>& playSound) {
    GameObject& layer = modalLayer(app, "AdOfferLayer", overlayParent);
    GameObject& panel = ui::titledPanel(app, "AdOffer", &layer, {0, 0}, {900, 600}, "FREE MONEY", boxColor());
    ui::text(app, "AdOfferText", &panel, {0, 120}, {800, 60}, "Watch a short video and get", {34, Theme::textDim()});
    // The amount is only a caption; nothing here passes it to MoneyAdOffer, so the text must be
    // kept in step with what is paid.
    ui::text(app, "AdOfferAmount", &panel, {0, 30}, {600, 110}, "+0.20 $",
             {84, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    Button& watch = caseButton(app, "WatchAd", panel, {-200, -180}, {360, 110}, "WATCH", Theme::good(), 42);
    Button& cancel = caseButton(app, "CancelAd", panel, {200, -180}, {360, 110}, "NO THANKS", Theme::neutral(), 38);

    // What the offer paid, or why it did not, over the screen it was offered on.
    Text& said = ui::text(app, "AdOfferMessage", &overlayParent, {0, -380}, {1300, 80}, "",
                          {44, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    MoneyAdOffer& offer = host.AddComponent<MoneyAdOffer>();
    // The component gets the whole layer, so hiding it removes the dimming, the panel and both
    // buttons together. The message text hangs under `overlayParent` instead and can be read once
    // the layer is gone.
    offer.AdPanel = &layer;
    offer.message = &said;
    offer.playSound = playSound;
    ui::bind(offerButton, offer, [](MoneyAdOffer& o) { o.GetMoney(); });
    ui::bind(watch, offer, [](MoneyAdOffer& o) { o.ShowRewardedAd(); });
    ui::bind(cancel, offer, [](MoneyAdOffer& o) { o.CancelAd(); });
    // Hidden last, when the panel is complete and wired; the offer starts closed.
    layer.SetActive(false);
    return offer;
}

std::function<void(const std::string&)> caseSoundPlayer(GameObject& holder) {
    // The first name of each pair is what a screen passes to the player and the second selects the
    // sound, so a sound can be exchanged here without touching the screens.
    return screenSoundPlayer(holder, {{"Info", "ui/open"}, {"Roll", "case/roll"}, {"OpenCase", "case/drop"}});
}

}  // namespace bm::content
