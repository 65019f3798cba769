/*
 * Builds the case-opening screen in code: the case list between two bars, the roll view, and the
 * layers for the drop, the missing key and the achievements. buildCaseScene first makes the
 * templates and the visible objects, then adds the components that run the screen and hands them
 * references to those objects, and binds the buttons last, when their targets exist. CaseScreen is
 * the centre of it, sharing the strip with RollSkip and the drop layer with DropCaption. The
 * balance display and the SKIP button's component are the only behaviour written for this screen
 * here.
 */
#include "content/scenes/CaseScene.h"

#include <algorithm>
#include <cmath>

#include "content/scenes/BalanceText.h"
#include "content/scenes/DropCaption.h"
#include "content/templates/CaseTemplates.h"
#include "content/templates/SkinArt.h"
#include "content/ui/Widgets.h"
#include "frontend/Roll.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/gui/ui/GridLayoutGroup.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/ScrollRect.h"
#include "profile/Achievement.h"
#include "profile/ButtonId.h"
#include "profile/CaseScreen.h"
#include "profile/MoneyAdOffer.h"
#include "profile/RollStripLayout.h"

namespace bm::content {

namespace {

using ui::Theme;

// The bar heights also fix the space left for the case list, so a change here moves both.
constexpr float kTopBar = 130.0f;
constexpr float kBottomBar = 150.0f;
constexpr Vector2 kRollWindow{1800.0f, 200.0f};
constexpr float kRollWindowY = 60.0f;

// Hands the back button to buildCaseScene, because the offer it calls is made only after the bar.
struct TopBar {
    Button* back = nullptr;
};

TopBar buildTopBar(App& app, GameObject& root) {
    TopBar bar;
    GameObject& top = ui::rect(app, "TopBar", &root, {0, 1}, {1, 1}, {0, -kTopBar / 2}, {0, kTopBar});
    ui::background(top, Theme::panel());
    bar.back = &caseButton(app, "Back", top, {160, 0}, {260, 96}, "BACK", Theme::neutral(), 38, {0, 0.5f});
    ui::text(app, "ScreenTitle", &top, {0, 0}, {900, 100}, "CASE OPENING",
             {56, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    GameObject& money = ui::anchored(app, "Money", &top, {1, 0.5f}, {-210, 0}, {360, 90});
    ui::background(money, Theme::background());
    Text& balance = ui::caption(app, "Balance", &money, "", {44, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    // The caption is created blank; BalanceText writes the balance into it at start and after a
    // payout.
    money.AddComponent<BalanceText>().text = &balance;
    return bar;
}

// SKIP on the roll: the strip jumps to where its slowing would stop it and stops there, so the
// drop is still what the stopped strip shows under the line (and the roll itself shows it next
// frame). The roll offers no cancel: the key is spent when the case opens.
class RollSkip : public Component {
public:
    Ref<GameObject> strip;
    Ref<CaseScreen> cases;

    void Skip() {
        CaseScreen* c = cases.get();
        GameObject* g = strip.get();
        // Without an open case, or when either object is gone, a press on SKIP does nothing.
        if (!c || !g || !c->caseOpen) return;
        // A reference to the roll's own speed, so setting it to zero below stops the strip itself.
        float& speed = CaseScreen::rollSpeed(app());
        // The floor of 1 keeps the division below from dividing by zero.
        const float power = std::max(c->rollPower, 1.0f);
        // The distance left until MoveTowards has brought the speed to zero at `power` per second.
        const float distance = speed * std::abs(speed) / (2.0f * power);
        // The distance is speed squared over twice the power, with the speed's sign kept so the
        // strip goes on the way it was moving: a speed of -2000 with a power of 500 gives -2000 *
        // 2000 / 1000 = -4000.
        g->transform().Translate(Vector3(distance, 0.0f, 0.0f), Transform::Space::Self);
        speed = 0.0f;
    }
};

}  // namespace

void buildCaseScene(App& app) {
    const std::vector<Case>& catalogue = caseCatalogue();
    GameObject& root = ui::canvas(app, "Canvas");
    auto sounds = caseSoundPlayer(app.createObject("CaseSounds", &root));

    // Templates lie under an inactive holder: never drawn or started; their copies are.
    GameObject& templates = app.createObject("Templates", &root);
    templates.SetActive(false);
    std::array<GameObject*, Case::kTiers> tiles{};
    // One tile per tier, stored at the tier's index; CaseScreen later receives them in the same
    // order.
    for (int k = 0; k < Case::kTiers; ++k) tiles[static_cast<std::size_t>(k)] = &makeRollTile(app, templates, k);
    CaseCardParts card = makeCaseCard(app, templates);
    AchievementCardParts achievementCard = makeAchievementCard(app, templates);

    GameObject& backdrop = ui::panel(app, "Backdrop", &root, Color::white());
    backdrop.GetComponent<Image>()->sprite = ui::gradientSprite(Theme::panelLight(), Theme::background());
    TopBar top = buildTopBar(app, root);

    // The case list between the bars, one row of cards that scrolls sideways when it is wider.
    GameObject& caseView = ui::rect(app, "CaseView", &root, {0, 0}, {1, 1}, {0, (kBottomBar - kTopBar) / 2},
                                    {0, -(kTopBar + kBottomBar)});
    ui::text(app, "CaseViewHint", &caseView, {0, 355}, {1000, 60}, "Open a case with one of its keys",
             {34, Theme::textDim()});
    const Vector2 viewport{1800, 680};
    GameObject& list = ui::centred(app, "CaseListView", &caseView, {0, -35}, viewport);
    const int n = static_cast<int>(catalogue.size());
    const float gap = 60.0f;
    // n cards have n - 1 gaps, and the max keeps an empty catalogue from giving a negative width.
    // With cards 400 wide, say, three need 1320 and fit the 1800 of the viewport, while five need
    // 2240 and must scroll.
    const float rowWidth = static_cast<float>(n) * kCaseCardSize.x + static_cast<float>(std::max(0, n - 1)) * gap;
    GameObject& content = ui::rect(app, "CaseList", &list, {0, 1}, {0, 1}, {0, 0}, {std::max(viewport.x, rowWidth), viewport.y});
    auto& grid = content.AddComponent<GridLayoutGroup>();
    grid.cellSize = kCaseCardSize;
    grid.spacing = {gap, 0};
    // As many columns as cards keeps them in one row; the count stays at 1 or more for an empty
    // catalogue.
    grid.fixedColumnCount = std::max(1, n);
    // Centres a row narrower than the viewport by padding both sides: a row of 1320 gets 240 each.
    // A wider row gets none and starts at the left edge.
    const int side = static_cast<int>(std::max(0.0f, (viewport.x - rowWidth) / 2));
    grid.padding = RectOffset(side, side, 20, 20);
    auto& scroll = list.AddComponent<ScrollRect>();
    scroll.content = content.GetComponent<RectTransform>();
    scroll.vertical = false;
    scroll.horizontal = rowWidth > viewport.x;

    GameObject& bottom = ui::rect(app, "BottomBar", &root, {0, 0}, {1, 0}, {0, kBottomBar / 2}, {0, kBottomBar});
    ui::background(bottom, Theme::panel());
    // Placed from the left edge as the next button is from the right: centre 280 with half a width
    // of 240 leaves a margin of 40, and 290 less 250 leaves the same.
    Button& achievementsButton = caseButton(app, "Achievements", bottom, {280, 0}, {480, 104},
                                                "ACHIEVEMENTS", tierColor(1), 38, {0, 0.5f});
    Button& offerButton =
        caseButton(app, "FreeMoney", bottom, {-290, 0}, {500, 104}, "FREE 0.20 $", Theme::good(), 38, {1, 0.5f});

    // The roll view covers everything while a case opens.
    GameObject& rollView = modalLayer(app, "RollView", root);
    rollView.GetComponent<Image>()->color = Color(1, 1, 1, 0.94f);
    ui::text(app, "RollTitle", &rollView, {0, 330}, {1000, 90}, "OPENING CASE",
             {60, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    // 40 larger than the window each way, which shows as a border of 20 on every side.
    GameObject& frame = ui::centred(app, "RollFrame", &rollView, {0, kRollWindowY}, {kRollWindow.x + 40, kRollWindow.y + 40});
    ui::background(frame, Theme::panel());
    GameObject& window = ui::centred(app, "RollWindow", &rollView, {0, kRollWindowY}, kRollWindow);
    ui::background(window, Theme::background());
    GameObject& holder = ui::fill(app, "StripHolder", &window);
    auto& clip = window.AddComponent<ScrollRect>();  // clips the strip to the window; never scrolls
    clip.content = holder.GetComponent<RectTransform>();
    clip.horizontal = clip.vertical = false;
    // The strip's layout comes before the case screen's component (added last), so new tiles are
    // placed before its first roll step; the strip starts with its first tile at the window's left.
    GameObject& strip = ui::centred(app, "Strip", &holder, {0, 0}, kTileSize);
    // The strip's position is the centre of its first tile, so half a tile is added to the
    // window's left edge, plus a margin of 8. A tile 200 wide, for example, would sit at -900 +
    // 100 + 8 = -792.
    strip.transform().localPosition = Vector3(-kRollWindow.x / 2 + kTileSize.x / 2 + 8, 0, 0);
    strip.AddComponent<RollStripLayout>().spacing = kTileSpacing;
    strip.AddComponent<Roll>();
    // The line checker's transform is the ray origin (the window's centre, where the tiles' colliders
    // lie); its picture is drawn over the window's middle.
    GameObject& line = ui::centred(app, "LineChecker", &rollView, {0, kRollWindowY}, {8, kRollWindow.y + 60});
    line.AddComponent<Image>(Theme::gold()).raycastTarget = false;
    // The two marks continue the line at its ends: the line reaches up to 60 + 130 = 190, and this
    // mark, 20 high around 200, starts right there.
    ui::picture(app, "LineTop", &rollView, {0, kRollWindowY + kRollWindow.y / 2 + 40}, {40, 20}, Sprite(), Theme::gold());
    ui::picture(app, "LineBottom", &rollView, {0, kRollWindowY - kRollWindow.y / 2 - 40}, {40, 20}, Sprite(), Theme::gold());
    Button& skip = caseButton(app, "Skip", rollView, {0, -300}, {360, 110}, "SKIP", Theme::neutral(), 40);

    // The drop: picture, rarity, name, price, KEEP and DISCARD.
    GameObject& dropLayer = modalLayer(app, "DropPanel", root);
    GameObject& drop = ui::titledPanel(app, "Drop", &dropLayer, {0, 0}, {1000, 820}, "YOU GOT", boxColor());
    GameObject& band = ui::centred(app, "DropBand", &drop, {0, 290}, {1000, 56});
    Image& bandImage = ui::background(band, tierColor(0));
    // The rarity, name and price start blank. DropCaption is given the rarity, the name and the
    // band, CaseScreen the picture and the price.
    Text& rarity = ui::caption(app, "DropRarity", &band, "", {34, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    Image& dropImage = ui::picture(app, "DropImage", &drop, {0, 72}, {540, 350}, Sprite());
    Text& dropName = ui::text(app, "DropName", &drop, {0, -150}, {900, 70}, "",
                              {48, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    Text& dropPrice = ui::text(app, "DropPrice", &drop, {0, -225}, {500, 64}, "",
                               {46, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    Button& keep = caseButton(app, "Keep", drop, {-220, -330}, {380, 110}, "KEEP", Theme::good(), 44);
    Button& discard = caseButton(app, "Discard", drop, {220, -330}, {380, 110}, "DISCARD", Theme::bad(), 44);

    // No key for the case.
    GameObject& noKey = modalLayer(app, "NoKeyPanel", root);
    GameObject& noKeyBox = ui::titledPanel(app, "NoKey", &noKey, {0, 0}, {900, 520}, "NO KEYS", boxColor());
    ui::text(app, "NoKeyText", &noKeyBox, {0, 70}, {820, 60}, "You have no key for this case", {38, Theme::text()});
    ui::text(app, "NoKeyHint", &noKeyBox, {0, 0}, {820, 50}, "Buy keys in the menu's store", {30, Theme::textDim()});
    // Despite the object's name, this button only closes the message; the keys are sold in the
    // menu's store.
    Button& noKeyOk = caseButton(app, "BuyMoreKeys", noKeyBox, {0, -150}, {360, 110}, "OK", Theme::accent(), 44);

    // The achievements: a scrolling list of cards.
    GameObject& achievementsLayer = modalLayer(app, "AchievementsPanel", root);
    GameObject& achievementsBox =
        ui::titledPanel(app, "AchievementsBox", &achievementsLayer, {0, 0}, {1300, 900}, "ACHIEVEMENTS", boxColor());
    Button& closeAchievements = caseButton(app, "CloseAchievements", achievementsBox, {-110, -40}, {190, 64},
                                               "CLOSE", Theme::neutral(), 30, {1, 1});
    GameObject& achievementsView = ui::centred(app, "AchievementList", &achievementsBox, {0, -40}, {1220, 780});
    GameObject& achievementContent =
        ui::rect(app, "AchievementContent", &achievementsView, {0, 1}, {0, 1}, {0, 0}, {1200, 0});
    auto& achievementGrid = achievementContent.AddComponent<GridLayoutGroup>();
    achievementGrid.cellSize = kAchievementCardSize;
    achievementGrid.spacing = {0, 16};
    achievementGrid.fixedColumnCount = 1;
    // The content is created with a height of 0, so the list relies on the grid to size it to its
    // cards; the scroll view needs that height to know how far it can go.
    achievementGrid.fitContentHeight = true;
    achievementGrid.padding = RectOffset(10, 10, 10, 10);
    auto& achievementScroll = achievementsView.AddComponent<ScrollRect>();
    achievementScroll.content = achievementContent.GetComponent<RectTransform>();
    achievementScroll.horizontal = false;
    // CaseScreen is not given this layer, so it is hidden here, and the two bindings at the end
    // open and close it.
    achievementsLayer.SetActive(false);

    // Made before the bindings because BACK leaves the screen through this offer.
    MoneyAdOffer& offer = addMoneyOffer(app, root, root, offerButton, sounds);

    Achievement& achievements = root.AddComponent<Achievement>();
    achievements.achievement = achievementList();
    // The card and the parts that follow all belong to the one template, so what is written
    // through these references lands on the template and not on a card in the list.
    achievements.achievementPrefab = achievementCard.card;
    achievements.achievementContent = &achievementContent;
    achievements.achievementName = achievementCard.name;
    achievements.achievementImage = achievementCard.image;
    achievements.achievementDescription = achievementCard.description;
    achievements.achievementProgress = achievementCard.progress;
    achievements.achievementCompleted = achievementCard.completed;
    achievements.progressText = achievementCard.progressText;

    CaseScreen& cs = root.AddComponent<CaseScreen>();
    cs.casesList = catalogue;
    // The index is the tier in both arrays, and each image has to come from the tile at the same
    // index.
    for (int k = 0; k < Case::kTiers; ++k) {
        cs.WeaponLevelPrefabs[static_cast<std::size_t>(k)] = tiles[static_cast<std::size_t>(k)];
        cs.weaponImages[static_cast<std::size_t>(k)] = tiles[static_cast<std::size_t>(k)]->GetComponent<Image>();
    }
    cs.casePrefab = card.card;
    cs.caseContent = &content;
    cs.caseName = card.name;
    cs.caseImg = card.image;
    cs.caseKeyCount = card.keyCount;
    cs.caseKeyImg = card.keyImage;
    cs.OpenButton = card.openButton;
    // The case list, the roll and the two message layers are handed over so that CaseScreen can
    // switch between them.
    cs.caseViewPanel = &caseView;
    cs.caseRandomPanel = &rollView;
    cs.KeyMessagePanel = &noKey;
    cs.rollPanel = &strip;
    cs.lineChecker = &line;
    cs.droppedWeaponPanel = &dropLayer;
    cs.droppedWeaponImage = &dropImage;
    cs.droppedWeaponPrice = &dropPrice;
    cs.playSound = sounds;
    // The card template was made before CaseScreen existed, so its button gets its target only
    // now, ahead of the copies made from it.
    card.buttonId->caseScreen = &cs;

    auto& caption = dropLayer.AddComponent<DropCaption>();
    caption.cases = &cs;
    caption.itemName = &dropName;
    caption.rarity = &rarity;
    caption.band = &bandImage;

    // BACK goes to the offer's exitButton, not to CaseScreen.
    ui::bind(*top.back, offer, [](MoneyAdOffer& o) { o.exitButton(); });
    auto& skipper = root.AddComponent<RollSkip>();
    skipper.strip = strip;
    skipper.cases = cs;
    ui::bind(skip, skipper, [](RollSkip& r) { r.Skip(); });
    // KEEP and DISCARD map to the screen's ApplyButton and CancelButton.
    ui::bind(keep, cs, [](CaseScreen& c) { c.ApplyButton(); });
    ui::bind(discard, cs, [](CaseScreen& c) { c.CancelButton(); });
    // The message hides itself; the case list, which the press hid, comes back with it.
    ui::bind(noKeyOk, cs, [](CaseScreen& c) {
        c.BuyMoreKeys();
        if (GameObject* v = c.caseViewPanel.get()) v->SetActive(true);
    });
    // The bindings run long after this function has returned, so they hold a Ref and test it on
    // each press.
    Ref<GameObject> achievementsRef(achievementsLayer);
    // CaseScreen serves only as the object to bind to; the handler does not use it. The sound
    // player may be empty, so it is tested before the call.
    ui::bind(achievementsButton, cs, [achievementsRef, sounds](CaseScreen&) {
        if (GameObject* p = achievementsRef.get()) p->SetActive(true);
        if (sounds) sounds("Info");
    });
    ui::bind(closeAchievements, cs, [achievementsRef](CaseScreen&) {
        if (GameObject* p = achievementsRef.get()) p->SetActive(false);
    });
}

}  // namespace bm::content
