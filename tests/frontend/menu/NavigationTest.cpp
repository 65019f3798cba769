// The menu panels, the key shop, the profile lookup against a local stand-in for the Steam Web
// API, clear saves and the display name.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "frontend/Menuscript.h"
#include "frontend/Navigation.h"
#include "frontend/Nickname.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Texture.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "tests/frontend/menu/MenuTestSupport.h"

namespace bm {
namespace {

using test::kDt;

// Seventeen digits, the length the lookup tests treat as a complete ID; the short-ID test drops to
// sixteen.
constexpr const char* kSteamId = "76561197960435530";

// Bitmap rows count from the top, so the lower-left pixel sits at y = h - 1. That one red pixel on
// blue lets a test tell which corner of the picture was cut out and whether it was flipped.
std::string png(int w, int h) {
    Bitmap b(w, h, Color32(0, 0, 255, 255));
    b.set(0, h - 1, Color32(255, 0, 0, 255));  // the lower-left pixel is red
    auto bytes = b.encodePng();
    return std::string(bytes.begin(), bytes.end());
}

// Answers GetPlayerSummaries as the Web API documents it, or with whatever a case sets.
class SteamStandIn {
public:
    // The order matters: routes are registered first, then the port is bound so that base() and
    // avatarUrl can name it, and after that the listening thread starts. The constructor returns
    // once the server reports that it is running, so a test can send a request straight away.
    SteamStandIn() {
        // Runs on the server's thread while the test reads the results on its own, hence the lock.
        // summaries() is called with the mutex held and must not lock it itself, because
        // std::mutex is not recursive.
        server_.Get("/ISteamUser/GetPlayerSummaries/v0002/", [this](const httplib::Request& req, httplib::Response& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_;
            lastKey_ = req.get_param_value("key");
            lastIds_ = req.get_param_value("steamids");
            r.set_content(answer_ ? *answer_ : summaries(req.get_param_value("steamids")), "application/json");
        });
        // The picture is larger than the 140 x 140 avatar, so a missing crop shows up in the
        // sprite's size.
        server_.Get("/avatar.png", [this](const httplib::Request&, httplib::Response& r) {
            ++avatarRequests_;
            r.set_content(png(184, 184), "image/png");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        avatarUrl = base() + "/avatar.png";
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread that
    // is still joinable would terminate the process.
    ~SteamStandIn() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Builds one complete player for whatever ID was asked for, even a malformed one. Just
    // avatarfull leads to a route that exists; the small and medium addresses have no handler, so
    // an avatar that arrives must have come from avatarfull.
    std::string summaries(const std::string& id) const {
        return R"({"response":{"players":[{"steamid":")" + id +
               R"(","communityvisibilitystate":3,"profilestate":1,"personaname":"Robin","profileurl":"https://steamcommunity.com/id/robin/","avatar":")" +
               base() + R"(/avatar_small.png","avatarmedium":")" + base() + R"(/avatar_medium.png","avatarfull":")" + avatarUrl +
               R"(","personastate":1,"primaryclanid":"103582791429521408","timecreated":1063407589}]}})";
    }
    // The body stays in force for every later request until the next call. An empty string counts
    // as an answer too: the optional then holds a value, so an empty body is sent instead of the
    // documented one.
    void answer(std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(body);
    }
    int requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::string lastKey() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastKey_;
    }
    std::string lastIds() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastIds_;
    }
    // Placed into avatarfull when an answer is built, so a test can change it before a lookup to
    // point the avatar elsewhere.
    std::string avatarUrl;
    // Atomic because the picture route counts without taking the mutex.
    std::atomic<int> avatarRequests_{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::optional<std::string> answer_;  // none: the documented answer
    int requests_ = 0;
    std::string lastKey_, lastIds_;
};

// A complete app with one scene holding Navigation and everything it is wired to. The raw pointers
// refer to objects created through the app in build(), so they are for use while that scene is
// loaded.
struct MenuPanels {
    // Declared before app, so it is destroyed after it and the directory outlives the app that
    // stores its data there.
    test::TempDir dir;
    std::unique_ptr<App> app;
    Navigation* nav = nullptr;
    std::map<std::string, GameObject*> panels;
    Text* balance = nullptr;
    Text* greeting = nullptr;
    Image* avatar = nullptr;
    Image* rank = nullptr;
    InputField* idField = nullptr;
    std::vector<std::string> sounds;
    std::vector<std::shared_ptr<Texture>> badges;

    // Cases that do a lookup pass the local server's address. A scene other than 0 registers the
    // same objects under that index, which changes the panel Navigation opens with. The kits are
    // installed and the badges made before the scene loads, since build() hands the badges to
    // Navigation.
    explicit MenuPanels(std::string steamBase = "https://api.steampowered.com", int scene = 0) {
        app = std::make_unique<App>(test::testOptions(dir.path()));
        KitsOptions o;
        Settings s;
        s.steamApiBaseUrl = std::move(steamBase);
        o.settings = s;
        installKits(*app, std::move(o));
        // Four badges make 3 the highest rank, the cap the rank test expects.
        for (int i = 0; i < 4; ++i) badges.push_back(Texture::create(8, 8, Color(0.1f * static_cast<float>(i), 0, 0, 1)));
        test::registerMenuScenes(*app);
        app->scenes().add(scene == 0 ? 0 : scene, "Here", [this](App& a) { build(a); });
        app->LoadSceneNow(scene);
        app->frame(kDt);
        app->frame(kDt);  // the first request is applied in the frame after start
    }
    // Called by the scene manager when the scene loads. All of Navigation's fields are set here,
    // before the first frame runs, so its start-up already finds its panels and texts.
    void build(App& a) {
        GameObject& root = a.createObject("Navigation");
        for (const char* name : {"case", "profil", "store", "inventory", "exit", "clear", "enterSteam", "profileStarts"})
            panels[name] = &a.createObject(name);
        // Starts hidden, so finding it active later proves that a logout switched it on.
        // profileStarts is left active for the opposite reason: Navigation has to hide it on a
        // start with no linked ID.
        panels["enterSteam"]->SetActive(false);
        balance = &a.createObject("Balance").AddComponent<Text>();
        greeting = &a.createObject("Greeting").AddComponent<Text>();
        avatar = &a.createObject("Avatar").AddComponent<Image>();
        rank = &a.createObject("Rank").AddComponent<Image>();
        idField = &a.createObject("Id").AddComponent<InputField>();
        nav = &root.AddComponent<Navigation>();
        nav->caseViewPanel = panels["case"];
        nav->profilViewPanel = panels["profil"];
        nav->storeViewPanel = panels["store"];
        nav->inventoryViewPanel = panels["inventory"];
        nav->exitDialogPanel = panels["exit"];
        nav->clearSavesPanel = panels["clear"];
        nav->enterSteamPanel = panels["enterSteam"];
        nav->profileStartsPanel = panels["profileStarts"];
        nav->balanceText = balance;
        nav->nickName = greeting;
        nav->userAvatar = avatar;
        nav->rankImage = rank;
        nav->inputId = idField;
        for (auto& t : badges) nav->rankSprites.push_back(SpriteFactoryLike(t));
        // Records the names in order instead of playing anything. The lambda captures this, so the
        // object must stay where it was built.
        nav->playSound = [this](const std::string& name) { sounds.push_back(name); };
    }
    // The sprite shares ownership of the texture through owner, while texture is the reference
    // that tests compare to recognise a badge.
    static Sprite SpriteFactoryLike(const std::shared_ptr<Texture>& t) {
        Sprite s;
        s.texture = t->ref();
        s.owner = t;
        return s;
    }
    // The names of the active panels.
    std::vector<std::string> shown() const {
        // The result follows the order of this list, not the order of opening. Comparing it with a
        // single name therefore also proves that the other five are closed. enterSteam and
        // profileStarts are left out and checked directly where they matter.
        std::vector<std::string> out;
        for (const char* name : {"case", "store", "inventory", "exit", "profil", "clear"})
            if (panels.at(name)->activeSelf()) out.push_back(name);
        return out;
    }
    SecureStore& secure() { return app->secureStore(); }
};

using Shown = std::vector<std::string>;

// The directory is new, so no balance is stored and the starting 1.00 has to be both written to
// the secure store and shown.
TEST(NavigationTest, FirstStartShowsTheMainPanelAndOneInMoney) {
    MenuPanels m;
    EXPECT_EQ(m.shown(), Shown{"case"});
    EXPECT_EQ(m.balance->text, "1.00 $");
    EXPECT_FLOAT_EQ(m.secure().GetFloat("Balance2"), 1.0f);
    EXPECT_FALSE(m.panels["profileStarts"]->activeSelf());

    // Any other scene opens on the inventory.
    MenuPanels inventory("https://api.steampowered.com", 29);
    EXPECT_EQ(inventory.shown(), Shown{"inventory"});
}

TEST(NavigationTest, PanelRequestsTakeEffectInTheNextFrame) {
    MenuPanels m;
    m.nav->StorePanel();
    // The call has merely noted the request; the old panel stays until a frame runs.
    EXPECT_EQ(m.shown(), Shown{"case"});
    m.app->frame(kDt);
    EXPECT_EQ(m.shown(), Shown{"store"});
    m.nav->InventoryPanel();
    m.app->frame(kDt);
    EXPECT_EQ(m.shown(), Shown{"inventory"});
    m.nav->MainPanel();
    m.app->frame(kDt);
    EXPECT_EQ(m.shown(), Shown{"case"});
}

TEST(NavigationTest, BackKeyOpensTheExitDialogOnceAndItsAnswersLeadBackOrOut) {
    MenuPanels m;
    m.nav->StorePanel();
    m.app->frame(kDt);
    m.app->input().press(KeyCode::Escape);
    m.app->frames(5, kDt);  // held: the dialog opens once
    EXPECT_EQ(m.shown(), Shown{"exit"});
    // The whole list is compared, so any further sound made while the key is held would fail here.
    EXPECT_EQ(m.sounds, (std::vector<std::string>{"ButtonSound", "Info"}));
    EXPECT_TRUE(m.nav->isExit);
    m.app->input().release(KeyCode::Escape);
    m.app->frame(kDt);

    m.nav->Quit_No();
    m.app->frame(kDt);
    // NO returns to the panel that was open before the dialog, here the store, rather than to the
    // main panel.
    EXPECT_EQ(m.shown(), Shown{"store"});
    EXPECT_FALSE(m.nav->isExit);

    m.app->input().tap(KeyCode::Escape);
    m.app->frame(kDt);
    EXPECT_EQ(m.shown(), Shown{"exit"});
    // Taken before YES so that the check below can show the scene did not change.
    const int scene = m.app->sceneBuildIndex();
    m.nav->Quit_Yes();
    m.app->frame(kDt);
    EXPECT_TRUE(m.app->quitRequested()) << "YES quits the game";
    EXPECT_EQ(m.app->sceneBuildIndex(), scene) << "and opens no other screen";
}

// Both amounts are compared as rounded cents. 0.495 becomes 50 cents and covers a price of 50,
// leaving 0; 0.494 becomes 49 and does not. 5.004 becomes 500, so buying at 5.00 leaves exactly 0
// and the stray 0.004 is gone.
TEST(NavigationTest, KeyShopSellsAKeyOnlyWhenTheMoneyCoversThePriceInWholeCents) {
    struct Case {
        float money;
        float price;
        bool buys;
        float left;
    } cases[] = {
        {0.495f, 0.5f, true, 0.0f}, // shown as 0.50 $, it buys: 0.00 $ left, never "-0.00 $"
        {0.494f, 0.5f, false, 0},   // shown as 0.49 $: a cent short
        {4.98f, 5.0f, false, 0},    //
        {5.0f, 5.0f, true, 0.0f},   // exactly the price
        {5.004f, 5.0f, true, 0.0f}, // what is left is whole cents
        {7.25f, 0.75f, true, 6.5f}, //
        {3.0f, 0.0f, false, 0},     // a key without a price is not given away
    };
    for (const Case& c : cases) {
        // New panels for each case, because a purchase changes both the store and the scene.
        MenuPanels m;
        m.secure().SetFloat("Balance2", c.money);
        m.secure().SetInt("key2", 3);
        m.nav->SetPrice(c.price);
        // The price must be set first. The argument picks the counter, so 2 raises "key2" from 3
        // to 4.
        m.nav->BuyKeyButton(2);
        m.app->frame(kDt);
        if (c.buys) {
            EXPECT_FLOAT_EQ(m.secure().GetFloat("Balance2"), c.left) << c.money;
            EXPECT_EQ(m.secure().GetInt("key2"), 4) << c.money;
            // A purchase moves on to scene 28 in the next frame; a refused one stays in scene 0.
            EXPECT_EQ(m.app->sceneBuildIndex(), 28) << c.money;
        } else {
            // A refusal writes nothing back, so the balance keeps its fraction: 0.494 stays 0.494
            // and is not rounded to 0.49.
            EXPECT_FLOAT_EQ(m.secure().GetFloat("Balance2"), c.money);
            EXPECT_EQ(m.secure().GetInt("key2"), 3);
            EXPECT_EQ(m.app->sceneBuildIndex(), 0);
        }
    }
}

// Whole-number division by 50: 49 gives 0, 149 gives 2 and 150 gives 3. 400 would give 8 and is
// held at 3, the last index of the four badges.
TEST(NavigationTest, RankIsOpenedCasesOverFiftyCappedAtTheLastBadge) {
    struct Case {
        int cases;
        int rank;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {149, 2}, {150, 3}, {400, 3}};
    for (const Case& c : cases) {
        MenuPanels m;
        m.secure().SetInt("CasesAll", c.cases);
        m.nav->ProfilePanel();
        // The rank is ready as soon as ProfilePanel() returns, while the panel itself appears a
        // frame later.
        EXPECT_EQ(m.nav->currentRank, c.rank) << c.cases;
        EXPECT_EQ(m.sounds, std::vector<std::string>{"Info"});  // not linked
        m.app->frame(kDt);
        EXPECT_EQ(m.shown(), Shown{"profil"});
    }
}

TEST(NavigationTest, RequestAddressEscapesItsQueryValues) {
    // The space becomes %20, & becomes %26 and = becomes %3D, so text typed as an ID cannot add a
    // parameter of its own. Letters, digits and - _ . ~ pass unchanged.
    EXPECT_EQ(Navigation::requestUrl("https://api.example", "0A1B", "7656 1&x=y"),
              "https://api.example/ISteamUser/GetPlayerSummaries/v0002/?key=0A1B&steamids=7656%201%26x%3Dy");
    EXPECT_EQ(Navigation::escapeQueryValue("a-b_c.d~e/f?#"), "a-b_c.d~e%2Ff%3F%23");
}

TEST(NavigationTest, LookupFillsTheGreetingAvatarAndBadgeAndLinksTheId) {
    SteamStandIn steam;
    MenuPanels m(steam.base());
    m.secure().SetInt("CasesAll", 120);
    m.idField->setText(kSteamId);
    m.nav->ProfilePanel();  // computes the rank; nothing linked yet
    m.nav->SetSteamId();
    // The avatar's address comes out of the player answer, so a valid avatar means that answer has
    // already been handled and the checks below need no further waiting. If the wait runs out, the
    // whole log is printed.
    ASSERT_TRUE(test::framesUntil(*m.app, [&] { return m.avatar->sprite.valid(); }))
        << [&] { std::string all; for (auto& l : m.app->log().lines()) all += l.text + "\n"; return all; }();

    EXPECT_EQ(steam.lastIds(), kSteamId);
    EXPECT_EQ(steam.lastKey(), kits(*m.app).settings().steamWebApiKey);
    EXPECT_EQ(m.greeting->text, std::string("<size=65>Hello,</size> <color=red>Robin</color> \n<size=65>ID:<color=yellow>") +
                                    kSteamId + "</color></size>");
    // 120 opened cases divided by 50 give rank 2.
    EXPECT_EQ(m.rank->sprite.texture, m.badges[2]->ref());
    EXPECT_TRUE(m.panels["profileStarts"]->activeSelf());
    EXPECT_EQ(m.secure().GetString("SteamID"), kSteamId);
    EXPECT_EQ(m.nav->itemData["response"]["players"][0]["personaname"], "Robin");
    // The avatar is the lower-left 140 x 140 of the picture, pivot at its lower-left corner.
    EXPECT_EQ(m.avatar->sprite.texture.width, 140);
    EXPECT_EQ(m.avatar->sprite.texture.height, 140);
    EXPECT_EQ(m.avatar->sprite.pivot, Vector2(0, 0));
    auto cut = Texture::find(m.avatar->sprite.texture.id);
    ASSERT_NE(cut, nullptr);
    // GetPixel counts from the lower-left corner, so the red pixel must land at (0, 0). A cut from
    // any other corner, or a flipped one, would be blue here.
    EXPECT_EQ(Color32(cut->GetPixel(0, 0)), Color32(255, 0, 0, 255));

    // The key is in no log line and not kept in the address of the last request.
    const std::string& key = kits(*m.app).settings().steamWebApiKey;
    for (const LogLine& line : m.app->log().lines()) EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    EXPECT_EQ(m.nav->steamInfo, steam.base() + "/ISteamUser/GetPlayerSummaries/v0002/?steamids=" + kSteamId);

    // A linked ID is looked up again when the profile panel opens.
    const int before = steam.requests();
    m.nav->ProfilePanel();
    ASSERT_TRUE(test::framesUntil(*m.app, [&] { return steam.requests() > before; }));
}

// The local server returns a full player for this ID as well, so the logout cannot be the result
// of an empty answer. The link stored earlier goes with it.
TEST(NavigationTest, AShortIdIsSentAndThenLogsOut) {
    SteamStandIn steam;
    MenuPanels m(steam.base());
    m.secure().SetString("SteamID", "old");
    m.idField->setText("7656119796043553");  // 16 digits
    m.nav->SetSteamId();
    ASSERT_TRUE(test::framesUntil(*m.app, [&] { return m.panels["enterSteam"]->activeSelf(); }));
    EXPECT_EQ(steam.requests(), 1);
    EXPECT_EQ(steam.lastIds(), "7656119796043553");
    EXPECT_FALSE(m.secure().HasKey("SteamID"));
    EXPECT_FALSE(m.panels["profileStarts"]->activeSelf());
    EXPECT_EQ(m.sounds, std::vector<std::string>{"Info"});
}

// Only an answer that says the player does not exist unlinks the Steam ID; a broken answer or an
// unreachable service keeps it.
TEST(NavigationTest, AnEmptyAnswerLogsOutButAFailedLookupKeepsTheLink) {
    SteamStandIn steam;
    struct Case {
        std::string body;
        bool unlinks;
    };
    // The first two bodies contain a players array without a usable player, one empty and one
    // holding a number, and these unlink. The other five have no such array: an empty body, text
    // that is not JSON, a missing players entry, an object in its place, and an array at the top
    // level.
    for (const Case& c : {Case{R"({"response":{"players":[]}})", true}, Case{R"({"response":{"players":[7]}})", true},
                          Case{"", false}, Case{"not json", false}, Case{R"({"response":{}})", false},
                          Case{R"({"response":{"players":{}}})", false}, Case{R"([1,2])", false}}) {
        steam.answer(c.body);
        MenuPanels m(steam.base());
        m.secure().SetString("SteamID", kSteamId);
        m.nav->ProfilePanel();
        // Both outcomes write this line, so it marks the end of the lookup whether or not the ID
        // is unlinked. Each case has its own app and log, so a line from an earlier case cannot
        // satisfy the wait.
        ASSERT_TRUE(test::framesUntil(*m.app, [&] { return m.app->log().contains("profile lookup failed"); })) << c.body;
        EXPECT_EQ(m.secure().HasKey("SteamID"), !c.unlinks) << c.body;
        EXPECT_EQ(m.panels["enterSteam"]->activeSelf(), c.unlinks) << c.body;
        EXPECT_FALSE(m.panels["profileStarts"]->activeSelf()) << c.body;
    }
    // Offline: the link stays.
    MenuPanels down("http://127.0.0.1:1");
    down.secure().SetString("SteamID", kSteamId);
    down.nav->ProfilePanel();
    ASSERT_TRUE(test::framesUntil(*down.app, [&] { return down.app->log().contains("profile lookup failed"); }));
    EXPECT_EQ(down.secure().GetString("SteamID"), kSteamId);
}

TEST(NavigationTest, AvatarIsFetchedOnlyFromWebAddresses) {
    SteamStandIn steam;
    for (std::string url : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/avatar.png"), std::string("")}) {
        steam.avatarUrl = url;
        MenuPanels m(steam.base());
        m.idField->setText(kSteamId);
        m.nav->SetSteamId();
        // The ID is stored even though its avatar is refused: linking depends on the player
        // answer, not on the picture.
        ASSERT_TRUE(test::framesUntil(*m.app, [&] { return m.secure().HasKey("SteamID"); })) << url;
        // Extra frames give a wrongly started download time to show itself before the checks.
        m.app->frames(10, kDt);
        EXPECT_FALSE(m.avatar->sprite.valid()) << url;
        EXPECT_TRUE(m.app->log().contains("not an http or https address")) << url;
    }
    EXPECT_EQ(steam.avatarRequests_.load(), 0);
}

TEST(NavigationTest, ClearSavesErasesBothStoresAndTheConsentDialogComesBack) {
    MenuPanels m;
    // Values go into both stores, since one call has to empty the plain one and the secure one.
    m.app->plainStore().SetString("GpdrSelected", "Selected");
    m.app->plainStore().SetInt("SelectedFrom", 3);
    m.app->plainStore().SetFloat("AudioVolume", 0.2f);
    m.secure().SetInt("key0", 5);
    m.panels["clear"]->SetActive(true);
    m.nav->ClearSaves();
    // Checked without running a frame: closing the panel and erasing the stores happen inside the
    // call, and just the scene reload waits.
    EXPECT_FALSE(m.panels["clear"]->activeSelf());
    EXPECT_FALSE(m.app->plainStore().HasKey("GpdrSelected"));
    EXPECT_FALSE(m.app->plainStore().HasKey("SelectedFrom"));
    EXPECT_FALSE(m.app->plainStore().HasKey("AudioVolume"));
    EXPECT_FALSE(m.secure().HasKey("key0"));

    // The reloaded menu scene shows the consent dialog again.
    GameObject* popup = nullptr;
    // Registered after ClearSaves() but before the next frame, so the pending reload builds this
    // scene. The popup starts inactive, which means Menuscript must be what shows it.
    m.app->scenes().add(0, "Menu", [&](App& a) {
        popup = &a.createObject("GDPR Popup");
        popup->SetActive(false);
        a.createObject("Menu").AddComponent<Menuscript>().GDPR_Popup = popup;
    });
    m.app->frame(kDt);
    m.app->frame(kDt);
    EXPECT_EQ(m.app->sceneBuildIndex(), 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->activeSelf());
}

TEST(NavigationTest, MoneyIsShownAgainAfterARewardedPayout) {
    MenuPanels m;
    m.secure().SetFloat("Balance2", 3.456f);
    m.app->frame(kDt);
    // Changing the stored balance does not refresh the text by itself; the old amount stays until
    // the flag below is raised.
    EXPECT_EQ(m.balance->text, "1.00 $");
    // checkBalance() returns a reference to the app's flag. The next frame rereads the balance,
    // shows 3.456 as 3.46 and clears the flag again, so one payout causes one refresh.
    Navigation::checkBalance(*m.app) = true;
    m.app->frame(kDt);
    EXPECT_EQ(m.balance->text, "3.46 $");
    EXPECT_FALSE(Navigation::checkBalance(*m.app));
}

TEST(NicknameTest, NewPlayerGetsANumberedNameAndSaveThisStoresTheField) {
    std::set<std::string> names;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // An empty directory for each seed, so no stored name exists and one has to be made up.
        test::TempDir dir;
        App app(test::testOptions(dir.path(), seed));
        GameObject& root = app.createObject("Nickname");
        InputField& field = app.createObject("Field").AddComponent<InputField>();
        Nickname& nick = root.AddComponent<Nickname>();
        // Wired before the first frame, in which the name is chosen and written to the field.
        nick.nick = &field;
        app.frame(kDt);
        const std::string name = app.secureStore().GetString("PlayerName");
        // rfind with position 0 tests for a prefix. "Player " is seven characters long, so
        // substr(7) below leaves just the number.
        ASSERT_EQ(name.rfind("Player ", 0), 0u) << name;
        const int number = std::stoi(name.substr(7));
        EXPECT_GE(number, 111);
        EXPECT_LE(number, 998);
        EXPECT_EQ(field.text(), name);
        EXPECT_EQ(nick.nicknametext, name);
        names.insert(name);

        // An empty (or blank) name is refused: the stored one stays and the field shows it again.
        field.setText(seed % 2 ? "" : "   ");
        nick.SaveThis();
        // The default "x" would come back if the refused save had erased the stored name.
        EXPECT_EQ(app.secureStore().GetString("PlayerName", "x"), name);
        EXPECT_EQ(field.text(), name);
    }
    // Forty seeds must not all give the same name, which shows that the number depends on the
    // seed.
    EXPECT_GT(names.size(), 1u);

    // A stored name is shown as it is.
    test::TempDir dir;
    App app(test::testOptions(dir.path()));
    // Stored before the component exists, so its start-up finds a name and makes up none.
    app.secureStore().SetString("PlayerName", "Robin");
    InputField& field = app.createObject("Field").AddComponent<InputField>();
    app.createObject("Nickname").AddComponent<Nickname>().nick = &field;
    app.frame(kDt);
    EXPECT_EQ(field.text(), "Robin");
}

}  // namespace
}  // namespace bm
