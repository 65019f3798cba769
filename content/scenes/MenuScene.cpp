/*
 * Builds the main menu: a camera, the sounds, and one canvas that holds the panels, the top bar,
 * the reward layers, the dialogs and the consent sheet. buildMenuScene first creates the two
 * controllers, Navigation and Menuscript, and bundles them with the shared pictures in a Parts.
 * Each build function then creates its widgets, stores pointers to them in the controllers' fields
 * and binds button presses back to controller methods. The order of the calls matters: the reward
 * layers and dialogs are built before the panels whose buttons open them, and the button faces are
 * handed out once the whole tree stands.
 */
#include "content/scenes/MenuScene.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/Catalogues.h"
#include "content/MenuPictures.h"
#include "content/RewardLists.h"
#include "content/scenes/DailyRewardPanel.h"
#include "content/scenes/InventoryPanel.h"
#include "content/scenes/OptionScreens.h"
#include "content/scenes/PlayerNameLabel.h"
#include "content/templates/ScreenSounds.h"
#include "content/ui/GameSkin.h"
#include "content/ui/Widgets.h"
#include "frontend/ChangeGUISkin.h"
#include "frontend/FontEx.h"
#include "frontend/Menuscript.h"
#include "frontend/Navigation.h"
#include "frontend/Nickname.h"
#include "frontend/TimedRewardScreen.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Font.h"
#include "platform/gui/GuiSkin.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/Slider.h"
#include "platform/kits/Kits.h"
#include "platform/render/Camera.h"
#include "platform/store/SecureStore.h"
#include "profile/LevelSystem.h"
#include "services/ServiceHub.h"
#include "services/StoreKeys.h"

namespace bm::content {

namespace {

using ui::Theme;

constexpr float kTopBar = 120;   // height of the bar with name, level and money
constexpr int kRankBadges = 6;   // one badge per 50 opened cases, the last one from 250 on
constexpr int kCardsPerRow = 4;  // key shop

// What every load of the menu shares: the GUI skin, fonts, pictures and sounds, made once per App.
struct MenuAssets {
    // One skin for the whole menu: buildMenuScene hands it to ChangeGUISkin and to Menuscript.
    std::shared_ptr<GuiSkin> skin;
    std::vector<FontEx> fonts;
    std::vector<Sprite> rankSprites;
    Sprite coin, key, shield, background, buttonFace;
    // Tells a later load of the menu that the fields above are filled.
    bool made = false;
};

// Does not return null: when the file at the path gives no font, the approximate one takes its
// place, so the menu still has text.
std::shared_ptr<Font> loadFont(const char* path) {
    std::shared_ptr<Font> f = Font::load(path);
    return f ? f : Font::approximate();
}

// The server-region window's look: the game's skin at the window's pixel size. Its controls are
// placed in pixels by the menu controller, so the sizes are those of a 310 x 300 window.
std::shared_ptr<GuiSkin> makeSkin() {
    std::shared_ptr<GuiSkin> skin = ui::gameSkin(0.5f);
    // The region names sit between the arrows from x 112 to 224 of the window; 14 pixels keep the
    // longest ("South America") inside that gap.
    skin->label.fontSize = 14;
    return skin;
}

// Fills the App's MenuAssets on the first call and returns the same object afterwards. The flag
// matters for more than speed: fonts and rankSprites are appended to, so a second pass would
// double both lists.
MenuAssets& menuAssets(App& app) {
    MenuAssets& a = app.state<MenuAssets>();
    if (a.made) return a;
    a.made = true;
    FontEx set;
    // One regular face serves plain text, boxes and labels; buttons alone get the bold one.
    set.font = set.boxFont = set.labelFont = loadFont(Font::kDefaultPath);
    set.buttonFont = loadFont(Font::kDefaultBoldPath);
    a.fonts.push_back(set);
    a.skin = makeSkin();
    // The position in this list is the rank: buildProfilePanel picks the badge by index, so the
    // order must stay from lowest to highest.
    for (int i = 0; i < kRankBadges; ++i) a.rankSprites.push_back(ui::sprite(pictures::rankBadge(i, kRankBadges)));
    a.coin = ui::sprite(pictures::coin());
    a.key = ui::sprite(pictures::key(Color(0.85f, 0.72f, 0.30f, 1)));
    a.shield = ui::sprite(pictures::shield());
    a.background = ui::gradientSprite(Color(0.10f, 0.13f, 0.20f, 1), Color(0.03f, 0.04f, 0.06f, 1), 8, 128);
    a.buttonFace = ui::flatSprite(Color::white(), 32, 32);
    return a;
}

// Wraps a reward's picture as a sprite that shows the whole texture: a 128 x 64 texture gets the
// rectangle (0, 0, 128, 64). The texture itself is looked up by its id, as the reference carries
// only the id and the size.
Sprite spriteOf(TextureRef ref) {
    Sprite s;
    s.texture = ref;
    s.rect = Rect(0, 0, static_cast<float>(ref.width), static_cast<float>(ref.height));
    s.owner = Texture::find(ref.id);
    return s;
}

// Everything under a modal layer is dimmed and cannot be clicked: a full-size button that takes
// no clicks still covers the controls below it.
GameObject& modal(App& app, const std::string& name, GameObject* parent) {
    // The transparent image gives the layer a full-size area that catches clicks without showing
    // anything. The visible dim is a separate child with raycastTarget off, so the catching stays
    // with the layer's own button. Callers must add their content to the returned object after
    // this call, which places it above the dim.
    GameObject& g = ui::fill(app, name, parent);
    g.AddComponent<Image>(Color::clear());
    g.AddComponent<Button>().interactable = false;
    ui::fill(app, name + " Dim", &g).AddComponent<Image>(Color(0, 0, 0, 0.75f)).raycastTarget = false;
    return g;
}

// Buttons get a white face with a frame, so their image colour shows as it is instead of tinting
// the skin's grey button background.
void giveButtonsFaces(GameObject& root, const Sprite& face) {
    // Walks the tree with its own stack instead of recursion, the root included. An image that
    // already has a sprite keeps it, and a fully transparent one is passed over, which leaves out
    // the click-catching layers made by modal.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->GetComponent<Button>())
            if (Image* image = g->GetComponent<Image>(); image && !image->sprite && image->color.a > 0)
                image->sprite = face;
        for (const auto& c : g->children()) stack.push_back(c.get());
    }
}

// A panel's title strip: the title in the middle and BACK at the left.
Button& panelHeader(App& app, GameObject& panel, const std::string& title) {
    // The strip spans the panel's full width and is 120 high: its centre lies 60 below the top
    // edge. Content placed under it has to leave out those 120 pixels, as buildInventory does.
    GameObject& strip = ui::rect(app, panel.name() + " Header", &panel, {0, 1}, {1, 1}, {0, -60}, {0, 120});
    ui::background(strip, Color(0.08f, 0.10f, 0.14f, 0.9f));
    ui::text(app, "Title", &strip, {0, 0}, {900, 90}, title,
             {56, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    // The button is created in the middle and then anchored to the strip's left edge. With its
    // centre 150 in and a width of 220 it runs from 40 to 260. It has no action yet: the caller
    // must bind the returned button.
    Button& back = ui::button(app, panel.name() + " Back", &strip, {0, 0}, {220, 88}, "BACK", Theme::neutral(), 34);
    auto* rt = back.gameObject().GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0.5f};
    rt->anchoredPosition = {150, 0};
    return back;
}

// A button whose press calls fn(target) while the target exists.
template <typename T, typename F>
Button& boundButton(App& app, const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                    const std::string& label, T& target, F fn, Color color = Theme::panelLight(), int font = 34) {
    Button& b = ui::button(app, name, parent, pos, size, label, color, font);
    ui::bind(b, target, fn);
    return b;
}

// A button that shows or hides an object.
Button& toggleButton(App& app, const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                     const std::string& label, GameObject& target, bool show, Color color, int font = 34) {
    // Despite the name the button does not flip the state: `show` is fixed when it is built, so a
    // layer needs one button to open it and another to close it, as DailyRewardButton (true) and
    // CloseDaily (false) do. The listener holds a Ref and does nothing if the target is gone by
    // the time of the press.
    Button& b = ui::button(app, name, parent, pos, size, label, color, font);
    b.onClick.AddListener([ref = Ref<GameObject>(target), show] {
        if (GameObject* g = ref.get()) g->SetActive(show);
    });
    return b;
}

// ---- the parts of the scene ----

struct Parts {
    // What the build functions pass around. It holds references and lives on buildMenuScene's
    // stack, so a listener must not capture it: listeners take a Ref or are bound to the
    // controller itself, which outlive the build.
    App& app;
    MenuAssets& assets;
    GameObject& canvasRoot;
    GameObject& mainMenu;
    Navigation& nav;
    Menuscript& menu;
};

// Returns the name's keeper because it is completed elsewhere: buildProfilePanel gives it the
// input field and the message text, so the top bar has to be built before that panel.
Nickname& buildTopBar(Parts& p, GameObject& parent) {
    App& app = p.app;
    GameObject& bar = ui::rect(app, "TopBar", &parent, {0, 1}, {1, 1}, {0, -kTopBar / 2}, {0, kTopBar});
    ui::background(bar, Color(0.07f, 0.09f, 0.13f, 0.95f));

    Text& name = ui::text(app, "PlayerName", &bar, {0, 0}, {440, 52}, "",
                          {34, Theme::text(), TextAnchor::MiddleLeft, FontStyle::Bold});
    // Pins a widget that was created in the middle to a corner of the bar. Setting both anchors to
    // the same point keeps the widget's size, and the position then counts from that corner to the
    // widget's centre: the name, 440 wide at x 260, runs from 40 to 480.
    auto place = [](Component& c, Vector2 anchor, Vector2 pos) {
        auto* rt = c.gameObject().GetComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = pos;
    };
    place(name, {0, 1}, {260, -36});

    // The experience display: level, bar, xp / max.
    Text& level = ui::text(app, "LevelText", &bar, {0, 0}, {150, 36}, "Level 1",
                           {26, Theme::gold(), TextAnchor::MiddleLeft, FontStyle::Bold});
    // The lower line reads from left to right without overlap: the level from 40 to 190, the bar
    // from 210 to 510 and the numbers from 530 to 770. Widening one of them means moving those
    // after it.
    place(level, {0, 1}, {115, -88});
    // The bar is drawn as a track with a filled part; the slider keeps the value and is not drawn.
    GameObject& barObject = ui::anchored(app, "XpBar", &bar, {0, 1}, {360, -88}, {300, 22});
    ui::background(barObject, Theme::panelLight()).raycastTarget = false;
    Slider& xpBar = barObject.AddComponent<Slider>();
    xpBar.interactable = false;
    // The slider is a value holder here: the listener below carries each change over to the fill
    // image.
    xpBar.setEnabled(false);
    Image& fill = ui::fill(app, "XpFill", &barObject, 3).AddComponent<Image>(Theme::gold());
    fill.type = ImageType::Filled;
    fill.fillAmount = 0;
    fill.raycastTarget = false;
    // The value is passed on unscaled. fillAmount is a fraction from 0 to 1, so the slider's value
    // has to be one too.
    xpBar.onValueChanged.AddListener([ref = Ref<Image>(fill)](float v) {
        if (Image* f = ref.get()) f->fillAmount = v;
    });
    Text& xp =
        ui::text(app, "XpText", &bar, {0, 0}, {240, 36}, "0 / 200", {24, Theme::textDim(), TextAnchor::MiddleLeft});
    place(xp, {0, 1}, {650, -88});

    GameObject& levels = app.createObject("ExperienceDisplay", &bar);
    LevelSystem& ls = levels.AddComponent<LevelSystem>();
    ls.xpBar = &xpBar;
    ls.levelText = &level;
    ls.xpText = &xp;

    // Money, at the right.
    Image& coin = ui::picture(app, "Coin", &bar, {0, 0}, {64, 64}, p.assets.coin);
    // Measured from the right edge, so the money stays there at other widths: the coin covers 402
    // to 338 in from the edge, the amount 320 to 40.
    place(coin, {1, 1}, {-370, -60});
    Text& balance = ui::text(app, "BalanceText", &bar, {0, 0}, {280, 64}, "",
                             {40, Theme::gold(), TextAnchor::MiddleLeft, FontStyle::Bold});
    place(balance, {1, 1}, {-180, -60});
    p.nav.balanceText = &balance;

    // The display name's keeper lives here, always active, so a new player's name exists before
    // the profile panel is first opened.
    GameObject& nameKeeper = app.createObject("Nickname", &bar);
    Nickname& nick = nameKeeper.AddComponent<Nickname>();
    auto& label = nameKeeper.AddComponent<PlayerNameLabel>();
    // The label gets both ends of the link: the keeper it reads the name from and the text in the
    // bar that shows it.
    label.source = &nick;
    label.label = &name;
    return nick;
}

// The start page with the buttons to everything else. The option screens and both reward layers
// must exist already, as the buttons take references to them.
void buildMainPanel(Parts& p, GameObject& panels, const OptionScreens& screens, GameObject& daily, GameObject& timed,
                    DailyRewardPanel& dailyPanel) {
    App& app = p.app;
    Navigation& nav = p.nav;
    Menuscript& menu = p.menu;
    GameObject& main = ui::fill(app, "MainPanel", &panels);
    // Navigation knows the main page as caseViewPanel; the CASES button is a different matter and
    // goes through Menuscript.
    nav.caseViewPanel = &main;

    ui::text(app, "GameTitle", &main, {0, 330}, {900, 120}, "BRAKMOOR",
             {96, Theme::accent(), TextAnchor::MiddleCenter, FontStyle::Bold});
    ui::text(app, "Subtitle", &main, {0, 250}, {900, 40}, "ONLINE SHOOTER",
             {30, Theme::textDim(), TextAnchor::MiddleCenter});

    boundButton(
        app, "PlayButton", &main, {0, 90}, {560, 180}, "PLAY", menu, [](Menuscript& m) { m.Roomlist(); },
        Theme::accent(), 80);
    boundButton(
        app, "CasesButton", &main, {-155, -90}, {290, 110}, "CASES", menu, [](Menuscript& m) { m.CaseSimulator(); },
        Theme::good(), 38);
    boundButton(
        app, "WorkshopButton", &main, {155, -90}, {290, 110}, "WORKSHOP", menu,
        [](Menuscript& m) { m.WeaponWorkshop(); }, Theme::good(), 38);

    // Left column: the other panels and the leaderboard.
    const Vector2 side{380, 104};
    // The left column steps down by 130, which leaves 26 between buttons 104 high. KEY SHOP,
    // INVENTORY and PROFILE switch panels through Navigation, while LEADERBOARD is handled by
    // Menuscript.
    boundButton(app, "StoreButton", &main, {-720, 270}, side, "KEY SHOP", nav, [](Navigation& n) { n.StorePanel(); });
    boundButton(app, "InventoryButton", &main, {-720, 140}, side, "INVENTORY", nav,
                [](Navigation& n) { n.InventoryPanel(); });
    boundButton(app, "ProfileButton", &main, {-720, 10}, side, "PROFILE", nav, [](Navigation& n) { n.ProfilePanel(); });
    boundButton(app, "LeaderboardButton", &main, {-720, -120}, side, "LEADERBOARD", menu,
                [](Menuscript& m) { m.Leaderboard(); });

    // Right column: rewards and the outside links.
    toggleButton(app, "DailyRewardButton", &main, {720, 270}, side, "DAILY REWARD", daily, true, Theme::accentDark());
    // The line under the daily button sits on this page, but is handed to the reward panel as its
    // openerText. It needs room of its own: the button ends at y 218, the text covers 212 to 172
    // and the next button starts at 162, hence the wider step in this column.
    dailyPanel.openerText = &ui::text(app, "DailyRewardState", &main, {720, 192}, {380, 40}, "", {26, Theme::gold()});
    toggleButton(app, "TimedRewardsButton", &main, {720, 110}, side, "FREE SKINS", timed, true, Theme::accentDark());
    boundButton(app, "InviteButton", &main, {720, -20}, side, "INVITE FRIENDS", menu,
                [](Menuscript& m) { m.InviteFriends(); });
    boundButton(app, "CommunityButton", &main, {720, -150}, side, "COMMUNITY", menu,
                [](Menuscript& m) { m.Discord(); });

    // Bottom row: the settings screens.
    const Vector2 small{300, 90};
    // Opens a settings screen in place of the main menu. The screen is checked first, so a missing
    // one leaves the menu up instead of an empty view. Hiding the main menu takes the top bar, the
    // panels, the reward layers and the dialogs along, as they are all its children.
    auto opener = [&](const std::string& name, float x, const std::string& label, GameObject* screen) {
        Button& b = ui::button(app, name, &main, {x, -360}, small, label, Theme::neutral(), 28);
        b.onClick.AddListener([menuRef = Ref<GameObject>(p.mainMenu), screenRef = Ref<GameObject>(screen)] {
            GameObject* s = screenRef.get();
            if (!s) return;
            if (GameObject* m = menuRef.get()) m->SetActive(false);
            s->SetActive(true);
        });
    };
    opener("OptionsButton", -680, "OPTIONS", screens.options);
    opener("CreditsButton", -340, "CREDITS", screens.credits);
    opener("StageSelectButton", 0, "STAGES", screens.stageSelect);
    // Menuscript::Profile is the action behind the server region. The player's own profile page is
    // Navigation::ProfilePanel, on the PROFILE button.
    boundButton(
        app, "RegionButton", &main, {340, -360}, small, "SERVER REGION", menu, [](Menuscript& m) { m.Profile(); },
        Theme::neutral(), 28);
    boundButton(
        app, "AdsSettingsButton", &main, {680, -360}, small, "ADS SETTINGS", menu,
        [](Menuscript& m) { m.AdsSettings(); }, Theme::neutral(), 28);
}

// Lays out one card per case in centred rows. The index of a case is also the index of its key and
// of its price, so card, label and purchase all go by the same i.
void buildStorePanel(Parts& p, GameObject& panels) {
    App& app = p.app;
    GameObject& store = ui::fill(app, "StorePanel", &panels);
    p.nav.storeViewPanel = &store;
    ui::bind(panelHeader(app, store, "KEY SHOP"), p.nav, [](Navigation& n) { n.MainPanel(); });

    const std::vector<Case>& cases = builtInCases(&app.log());
    const int n = static_cast<int>(cases.size());
    // Rounds up: 6 cases give (6 + 3) / 4 = 2 rows. With no cases the minimum of 1 keeps the sizes
    // below sensible, and the loop adds no card.
    const int rows = std::max(1, (n + kCardsPerRow - 1) / kCardsPerRow);
    const float cardH = rows == 1 ? 600.0f : 380.0f;
    const float cardW = 400.0f;
    // Centre of the first row, chosen so that the rows together are centred on y -60, a little low
    // to clear the header. One row lies at -60 itself; two rows of 380 lie at 145 and -265.
    const float top = -60.0f + (cardH + 30.0f) * static_cast<float>(rows - 1) / 2.0f;
    for (int i = 0; i < n; ++i) {
        const int row = i / kCardsPerRow, col = i % kCardsPerRow;
        // The last row may be shorter and is centred by its own count. With 6 cases the first row
        // has x -660, -220, 220 and 660, and the second has two cards at -220 and 220.
        const int inRow = std::min(kCardsPerRow, n - row * kCardsPerRow);
        const float x = (static_cast<float>(col) - static_cast<float>(inRow - 1) / 2.0f) * (cardW + 40.0f);
        const float y = top - static_cast<float>(row) * (cardH + 30.0f);
        const std::string id = std::to_string(i);
        GameObject& card = ui::centred(app, "KeyCard" + id, &store, {x, y}, {cardW, cardH});
        ui::background(card, Theme::panel());
        const Case& c = cases[static_cast<std::size_t>(i)];
        const float pic = cardH * 0.40f;
        ui::text(app, "CaseName", &card, {0, cardH / 2 - 50}, {cardW - 40, 60}, c.caseName,
                 {40, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
        ui::picture(app, "CaseImage", &card, {0, cardH * 0.08f}, {pic * 1.2f, pic}, c.caseImage);
        // Counted from the card's bottom edge, so the price keeps its distance to the button at
        // either card height: the button covers 20 to 110 above the edge, the key picture 120 to
        // 180.
        const float priceY = -cardH / 2 + 150;
        // A case without a key picture of its own gets the shared one.
        ui::picture(app, "KeyImage", &card, {-120, priceY}, {60, 60}, c.caseKeyImage ? c.caseKeyImage : p.assets.key);
        char price[32];
        std::snprintf(price, sizeof price, "%.2f $", static_cast<double>(keyPrice(static_cast<std::size_t>(i))));
        ui::text(app, "KeyPrice", &card, {30, priceY}, {220, 56}, price,
                 {36, Theme::gold(), TextAnchor::MiddleLeft, FontStyle::Bold});
        Button& buy =
            ui::button(app, "BuyKey" + id, &card, {0, -cardH / 2 + 65}, {300, 90}, "BUY KEY", Theme::good(), 34);
        // The price goes in before the question, so Navigation already has this card's price when
        // it is asked about the key. The index is captured by value, as the loop variable is gone
        // by the time of the press. The purchase goes on in the dialog from buildDialogs, with
        // ConfirmBuyKey or CancelBuyKey.
        ui::bind(buy, p.nav, [i](Navigation& nav) {
            nav.SetPrice(keyPrice(static_cast<std::size_t>(i)));
            nav.AskToBuyKey(i);
        });
    }
}

void buildInventory(Parts& p, GameObject& panels) {
    App& app = p.app;
    GameObject& wrapper = ui::fill(app, "InventoryViewPanel", &panels);
    p.nav.inventoryViewPanel = &wrapper;
    ui::bind(panelHeader(app, wrapper, "INVENTORY"), p.nav, [](Navigation& n) { n.MainPanel(); });
    // The area below the header: the full panel, 120 less in height and with its centre moved down
    // by 60.
    GameObject& content = ui::rect(app, "InventoryContent", &wrapper, {0, 0}, {1, 1}, {0, -60}, {0, -120});
    // The switcher shows and hides the wrapper with its title; the inventory inside stays shown.
    if (GameObject* inventory = buildInventoryPanel(app, p.canvasRoot, content).panel) inventory->SetActive(true);
}

// Builds two cards side by side: the player's own at the left and the Steam link at the right.
// `clearSaves` is the dialog layer that DELETE SAVES opens, so buildDialogs has to run first.
void buildProfilePanel(Parts& p, GameObject& panels, GameObject& clearSaves, Nickname& keeper) {
    App& app = p.app;
    Navigation& nav = p.nav;
    GameObject& profile = ui::fill(app, "ProfilePanel", &panels);
    nav.profilViewPanel = &profile;
    ui::bind(panelHeader(app, profile, "PROFILE"), nav, [](Navigation& n) { n.MainPanel(); });

    // The player's card: display name, rank badge, clearing the saves.
    GameObject& card = ui::centred(app, "PlayerCard", &profile, {-440, -50}, {760, 720});
    ui::background(card, Theme::panel());
    ui::text(app, "NameCaption", &card, {0, 300}, {680, 50}, "DISPLAY NAME", {30, Theme::textDim()});
    GameObject& nameField = ui::centred(app, "NameField", &card, {-100, 215}, {460, 84});
    nameField.AddComponent<Image>(Theme::panelLight());
    InputField& nick = nameField.AddComponent<InputField>();
    nick.fontSize = 34;
    nick.characterLimit = 16;
    nick.textColor = Theme::text();
    nick.placeholder = "Your name";
    // The keeper was made in the top bar without a field; from here on SAVE has a text to read and
    // a place for its answer.
    keeper.nick = &nick;
    Button& save = ui::button(app, "SaveName", &card, {245, 215}, {190, 84}, "SAVE", Theme::good(), 34);
    ui::bind(save, keeper, [](Nickname& k) { k.SaveThis(); });
    keeper.message = &ui::text(app, "NameMessage", &card, {0, 150}, {680, 40}, "", {26, Theme::textDim()});

    ui::text(app, "RankCaption", &card, {0, 110}, {680, 50}, "RANK", {30, Theme::textDim()});
    const int opened = app.secureStore().GetInt(keys::CasesAll);
    // Whole steps of opened cases, held inside the list: with a step of 50, 49 cases give badge 0,
    // 120 give badge 2, and 250 or 1000 give badge 5. The clamp also keeps the index valid for a
    // negative stored number.
    const int rank = std::clamp(opened / Navigation::kBadgeStep, 0, kRankBadges - 1);
    Image& rankImage = ui::picture(app, "RankImage", &card, {0, -50}, {220, 220},
                                   p.assets.rankSprites[static_cast<std::size_t>(rank)]);
    // The badge above is picked once, during the build. Navigation gets the image and the full
    // list as well.
    nav.rankImage = &rankImage;
    nav.rankSprites = p.assets.rankSprites;
    toggleButton(app, "ClearSavesButton", &card, {0, -280}, {380, 84}, "DELETE SAVES", clearSaves, true, Theme::bad(),
                 32);

    // The Steam card: the id entry, covered by the profile details once a lookup succeeded.
    GameObject& steam = ui::centred(app, "SteamCard", &profile, {440, -50}, {760, 720});
    GameObject& enter = ui::panel(app, "EnterSteamPanel", &steam, Theme::panel());
    nav.enterSteamPanel = &enter;
    ui::text(app, "SteamTitle", &enter, {0, 290}, {680, 60}, "LINK STEAM PROFILE",
             {38, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    ui::text(app, "SteamHint", &enter, {0, 205}, {680, 50}, "Enter your 17-digit Steam ID", {28, Theme::textDim()});
    GameObject& idField = ui::centred(app, "SteamIdField", &enter, {0, 95}, {620, 84});
    idField.AddComponent<Image>(Theme::panelLight());
    InputField& input = idField.AddComponent<InputField>();
    input.fontSize = 34;
    input.characterLimit = 32;
    input.textColor = Theme::text();
    input.placeholder = "7656119...";
    nav.inputId = &input;
    boundButton(
        app, "LinkSteam", &enter, {0, -30}, {300, 90}, "LINK", nav, [](Navigation& n) { n.SetSteamId(); },
        Theme::good());

    // Fills the same card as the id entry and is created after it, so it is drawn on top. Neither
    // of the two is switched off here; Navigation holds both.
    GameObject& details = ui::fill(app, "ProfileStartsPanel", &steam);
    details.AddComponent<Image>(Theme::panel());
    details.AddComponent<Button>().interactable = false;  // the id entry below takes no clicks
    nav.profileStartsPanel = &details;
    // No picture yet: until Navigation's userAvatar gets a sprite, a plain square in the light
    // panel colour stands in its place.
    nav.userAvatar = &ui::picture(app, "Avatar", &details, {0, 170}, {240, 240}, Sprite{}, Theme::panelLight());
    Text& greeting = ui::text(app, "Greeting", &details, {0, -45}, {700, 150}, "", {36});
    nav.nickName = &greeting;
    boundButton(
        app, "LogOut", &details, {0, -270}, {300, 90}, "LOG OUT", nav, [](Navigation& n) { n.LogOut(); }, Theme::bad());
}

// A titled box with one message, to which the caller adds the buttons. `messageText` is for a text
// that is filled in later: the key purchase starts with an empty message and passes the pointer on
// to Navigation.
GameObject& dialogBox(App& app, GameObject& layer, const std::string& name, const std::string& title,
                      const std::string& message, Text** messageText = nullptr) {
    GameObject& box = ui::titledPanel(app, name, &layer, {0, 0}, {960, 480}, title);
    Text& text = ui::text(app, "Message", &box, {0, 40}, {860, 140}, message, {36});
    if (messageText) *messageText = &text;
    return box;
}

// Builds the exit, key purchase and delete-saves questions, each on its own modal layer held by
// Navigation. The layers are not hidden here, unlike the reward layers and the consent sheet,
// which switch themselves off at the end of their build. `clearSaves` is an output: it is set on
// every call, for the profile panel's button.
void buildDialogs(Parts& p, GameObject& parent, GameObject*& clearSaves) {
    App& app = p.app;
    Navigation& nav = p.nav;
    GameObject& exit = modal(app, "ExitDialogPanel", &parent);
    nav.exitDialogPanel = &exit;
    GameObject& exitBox = dialogBox(app, exit, "ExitDialog", "EXIT", "Are you sure you want to exit?");
    boundButton(
        app, "QuitYes", &exitBox, {-170, -150}, {280, 96}, "YES", nav, [](Navigation& n) { n.Quit_Yes(); },
        Theme::bad(), 36);
    boundButton(
        app, "QuitNo", &exitBox, {170, -150}, {280, 96}, "NO", nav, [](Navigation& n) { n.Quit_No(); },
        Theme::neutral(), 36);

    GameObject& buyKey = modal(app, "BuyKeyDialogPanel", &parent);
    nav.buyKeyDialog = &buyKey;
    Text* buyMessage = nullptr;
    GameObject& buyBox = dialogBox(app, buyKey, "BuyKeyDialog", "BUY A KEY", "", &buyMessage);
    nav.buyKeyMessage = buyMessage;
    nav.buyKeyConfirm = &boundButton(
        app, "ConfirmBuyKey", &buyBox, {-170, -150}, {280, 96}, "BUY", nav, [](Navigation& n) { n.ConfirmBuyKey(); },
        Theme::good(), 36).gameObject();
    boundButton(
        app, "CancelBuyKey", &buyBox, {170, -150}, {280, 96}, "CANCEL", nav, [](Navigation& n) { n.CancelBuyKey(); },
        Theme::neutral(), 36);

    GameObject& clear = modal(app, "ClearSavesPanel", &parent);
    nav.clearSavesPanel = &clear;
    clearSaves = &clear;
    GameObject& clearBox = dialogBox(app, clear, "ClearSavesDialog", "DELETE SAVES",
                                     "All progress, money, keys and skins will be lost. This cannot be undone.");
    boundButton(
        app, "ConfirmClearSaves", &clearBox, {-170, -150}, {280, 96}, "DELETE", nav,
        [](Navigation& n) { n.ClearSaves(); }, Theme::bad(), 36);
    // Cancelling only hides the layer and does not pass through Navigation, so no save is touched.
    toggleButton(app, "CancelClearSaves", &clearBox, {170, -150}, {280, 96}, "CANCEL", clear, false, Theme::neutral(),
                 36);
}

// One frame per day of the daily list, which installRewardLists must have set up before. The layer
// is returned hidden, and the main panel's button shows it.
GameObject& buildDailyRewards(Parts& p, GameObject& parent, DailyRewardPanel& panel) {
    App& app = p.app;
    GameObject& layer = modal(app, "DailyRewards", &parent);
    GameObject& box = ui::titledPanel(app, "DailyRewardsBox", &layer, {0, 0}, {1840, 720}, "DAILY REWARDS");
    const std::vector<RewardRecord>& days = kits(app).rewardTimers().dailyRewards();
    const float step = 252;
    for (std::size_t i = 0; i < days.size(); ++i) {
        // Centres the row for any number of days: seven give x from -756 to 756. Frames 230 wide
        // at a step of 252 leave 22 between them, and the outer edges at 871 stay inside the box's
        // half width of 920. A longer list needs a wider box or a smaller step.
        const float x = (static_cast<float>(i) - static_cast<float>(days.size() - 1) / 2.0f) * step;
        GameObject& frame = ui::centred(app, "Day" + std::to_string(i + 1), &box, {x, 50}, {230, 340});
        Image& frameImage = frame.AddComponent<Image>(Theme::neutral());
        frameImage.raycastTarget = false;
        // Kept in day order: entry i belongs to day i + 1. The reward panel has a frame colour and
        // a colour for today, set in buildMenuScene, to tell the frames apart.
        panel.dayFrames.push_back(&frameImage);
        GameObject& inner = ui::fill(app, "Card", &frame, 6);
        ui::background(inner, Theme::panelLight()).raycastTarget = false;
        ui::text(app, "DayNumber", &inner, {0, 130}, {200, 48}, "DAY " + std::to_string(i + 1),
                 {30, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
        ui::picture(app, "Prize", &inner, {0, 20}, {140, 140}, spriteOf(days[i].picture));
        ui::text(app, "PrizeText", &inner, {0, -115}, {210, 80}, dailyPrizeText(days[i]), {24, Theme::gold()});
    }
    Text& status = ui::text(app, "DailyStatus", &box, {0, -185}, {800, 56}, "", {36, Theme::text()});
    panel.statusText = &status;
    Button& claim = ui::button(app, "ClaimDaily", &box, {-180, -285}, {320, 96}, "CLAIM", Theme::good(), 36);
    ui::bind(claim, panel, [](DailyRewardPanel& d) { d.Claim(); });
    panel.claimButton = &claim;
    toggleButton(app, "CloseDaily", &box, {180, -285}, {320, 96}, "CLOSE", layer, false, Theme::neutral(), 36);
    layer.SetActive(false);
    return layer;
}

// Builds a fixed number of reward buttons, however many rewards the list has. Their presses are
// not bound here: TimedRewardScreen gets the buttons themselves.
GameObject& buildTimedRewards(Parts& p, GameObject& parent, TimedRewardScreen& screen) {
    App& app = p.app;
    GameObject& layer = modal(app, "TimedRewards", &parent);
    GameObject& box = ui::titledPanel(app, "TimedRewardsBox", &layer, {0, 0}, {1560, 920}, "FREE SKINS");
    Text& status = ui::text(app, "TimedStatus", &box, {0, 320}, {900, 56}, "",
                            {36, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    screen.statusText = &status;
    ui::text(app, "TimedHint", &box, {0, 270}, {1200, 40}, "Watch a video to claim one reward", {26, Theme::textDim()});
    const std::vector<RewardRecord>& rewards = kits(app).rewardTimers().timedRewards();
    for (int i = 0; i < TimedRewardScreen::kButtons; ++i) {
        const float x = (static_cast<float>(i % 4) - 1.5f) * 370.0f;
        // Four columns at x -555, -185, 185 and 555, in two rows. Everything from the fifth button
        // on goes to the second row, so the layout holds eight at most: a ninth would land on the
        // fifth.
        const float y = i < 4 ? 90.0f : -210.0f;
        Button& b =
            ui::button(app, "TimedReward" + std::to_string(i), &box, {x, y}, {340, 280}, "", Theme::panelLight());
        // Stored before the check below, so each slot of the screen has a button even when the
        // list is shorter; a button without a reward just stays blank.
        screen.buttons[static_cast<std::size_t>(i)] = &b;
        if (static_cast<std::size_t>(i) >= rewards.size()) continue;
        const RewardRecord& r = rewards[static_cast<std::size_t>(i)];
        ui::picture(app, "Prize", &b.gameObject(), {0, 30}, {170, 170}, spriteOf(r.picture));
        ui::text(app, "PrizeText", &b.gameObject(), {0, -100}, {320, 50}, timedPrizeText(r),
                 {28, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    }
    toggleButton(app, "CloseTimed", &box, {0, -395}, {300, 80}, "CLOSE", layer, false, Theme::neutral(), 34);
    layer.SetActive(false);
    return layer;
}

// Its three buttons call Menuscript and do not hide the layer themselves. Menuscript holds the
// layer as GDPR_Popup, so showing and closing it are up to that class. While it is shown, the
// modal layer keeps clicks from the menu beneath.
GameObject& buildConsentDialog(Parts& p, GameObject& parent) {
    App& app = p.app;
    Menuscript& menu = p.menu;
    GameObject& layer = modal(app, "GDPR_Popup", &parent);
    // A sheet at the bottom, clear of the server-region window that a first launch opens as well.
    GameObject& sheet = ui::anchored(app, "ConsentSheet", &layer, {0.5f, 0}, {0, 165}, {1500, 290});
    ui::background(sheet, Theme::panel());
    ui::picture(app, "Shield", &sheet, {-650, 20}, {140, 140}, p.assets.shield);
    ui::text(app, "ConsentTitle", &sheet, {40, 100}, {1200, 56}, "Your privacy",
             {40, Theme::text(), TextAnchor::MiddleLeft, FontStyle::Bold});
    ui::text(app, "ConsentText", &sheet, {40, 25}, {1200, 90},
             "We use your data to show you personalised ads, which keep Brakmoor free. You can change your "
             "choice at any time under ADS SETTINGS.",
             {28, Theme::textDim(), TextAnchor::UpperLeft});
    boundButton(
        app, "PrivacyPolicy", &sheet, {-330, -90}, {380, 84}, "PRIVACY POLICY", menu,
        [](Menuscript& m) { m.OnUserClickPrivacyPolicy(); }, Theme::neutral(), 30);
    boundButton(
        app, "ConsentCancel", &sheet, {110, -90}, {300, 84}, "DECLINE", menu,
        [](Menuscript& m) { m.OnUserClickCancel(); }, Theme::neutral(), 30);
    boundButton(
        app, "ConsentAccept", &sheet, {470, -90}, {340, 84}, "ACCEPT", menu,
        [](Menuscript& m) { m.OnUserClickAccept(); }, Theme::good(), 30);
    layer.SetActive(false);
    return layer;
}

}  // namespace

// Builds the objects anew on each call and reuses the App's shared assets.
void buildMenuScene(App& app) {
    // Has to come first: the daily and timed layers read the reward lists while they are being
    // built.
    installRewardLists(app);
    MenuAssets& assets = menuAssets(app);

    GameObject& cam = app.createObject("MenuCamera");
    cam.setTag("MainCamera");
    cam.AddComponent<Camera>().backgroundColor = Theme::background();
    cam.AddComponent<AudioListener>();

    // The hub survives scene loads; the copy a later load builds removes itself.
    app.createObject("ReklamTamEkran").AddComponent<ServiceHub>();

    GameObject& skinObject = app.createObject("ChangeGUISkin");
    auto& changer = skinObject.AddComponent<ChangeGUISkin>();
    changer.guiSkin0 = assets.skin;
    changer.fonts = assets.fonts;

    GameObject& soundObject = app.createObject("MenuSounds");

    GameObject& root = ui::canvas(app, "Canvas");
    ui::fill(app, "Background", &root).AddComponent<Image>(assets.background).raycastTarget = false;
    GameObject& mainMenu = ui::fill(app, "MainMenu", &root);
    // Both controllers exist before any widget, as the build functions write into their fields and
    // bind buttons to them.
    Navigation& nav = mainMenu.AddComponent<Navigation>();
    Menuscript& menu = mainMenu.AddComponent<Menuscript>();
    menu.guiSKin = assets.skin;
    nav.playSound = screenSoundPlayer(soundObject, {{kButtonSound, "ui/click"}, {kInfoSound, "ui/open"}}, "menu sounds");
    playLoop(app, "MenuMusic", "music/menu", ChannelGroup::MUSIC, 0.5f);

    Parts parts{app, assets, root, mainMenu, nav, menu};
    const OptionScreens screens = buildOptionScreens(app, mainMenu);

    // Drawing order: panels, the top bar over them, then the reward screens, the dialogs and the
    // consent sheet, each above what came before.
    GameObject& panels = ui::rect(app, "Panels", &mainMenu, {0, 0}, {1, 1}, {0, -kTopBar / 2}, {0, -kTopBar});
    GameObject& rewardsHolder = app.createObject("Rewards", &mainMenu);
    // Both reward controllers sit on an object of their own instead of on the layers they serve,
    // so closing a layer does not switch its controller off.
    auto& dailyPanel = rewardsHolder.AddComponent<DailyRewardPanel>();
    dailyPanel.frameColor = Theme::neutral();
    dailyPanel.todayColor = Theme::accent();
    auto& timedScreen = rewardsHolder.AddComponent<TimedRewardScreen>();

    Nickname& nickname = buildTopBar(parts, mainMenu);
    GameObject& overlays = app.createObject("Overlays", &mainMenu);
    GameObject& daily = buildDailyRewards(parts, overlays, dailyPanel);
    GameObject& timed = buildTimedRewards(parts, overlays, timedScreen);
    GameObject& dialogs = app.createObject("Dialogs", &mainMenu);  // the back key's dialog lies over everything
    // Set by buildDialogs and dereferenced for the profile panel below, so the dialogs must be
    // built in between.
    GameObject* clearSaves = nullptr;
    buildDialogs(parts, dialogs, clearSaves);
    menu.GDPR_Popup = &buildConsentDialog(parts, mainMenu);

    buildMainPanel(parts, panels, screens, daily, timed, dailyPanel);
    buildStorePanel(parts, panels);
    buildInventory(parts, panels);
    buildProfilePanel(parts, panels, *clearSaves, nickname);
    // Last on purpose: it reaches just the buttons that are already under the canvas. One added
    // after this line would keep the skin's grey background.
    giveButtonsFaces(root, assets.buttonFace);
}

}  // namespace bm::content
