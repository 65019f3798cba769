/*
 * Drives the menu's panels, money display, key purchase and Steam profile. A panel change is
 * recorded by request() and carried out by Update, which compares panelNumber with curNumber and
 * uses slide to mark the request as handled. Start must come first: it binds the protected values,
 * subscribes to tampering and picks the first panel. A confirmed purchase runs from AskToBuyKey
 * through ConfirmBuyKey to BuyKeyButton, joined by pendingKey. ProfilePanel and SetSteamId start
 * profileLookup, which fills the profile, starts avatarDownload and stores the ID only after a
 * usable answer.
 */
#include "frontend/Navigation.h"

#include "profile/MoneyAdOffer.h"

#include <cctype>
#include <cstdio>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/Text.h"
#include "platform/input/Input.h"
#include "platform/kits/Kits.h"
#include "platform/kits/SecretText.h"
#include "platform/store/CheatDetector.h"
#include "platform/store/SecureStore.h"
#include "platform/web/SpriteFactory.h"
#include "platform/web/WebRequest.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"

namespace bm {

namespace {

constexpr const char* kBalanceKey = keys::Balance2;
constexpr const char* kSteamIdKey = keys::SteamID;
constexpr const char* kCasesAllKey = keys::CasesAll;

// A log line must never carry the Web API key, whatever an outside library wrote into it.
std::string withoutSecret(std::string text, const std::string& secret) {
    // An empty search string matches at every position, so the loop below would never end.
    if (secret.empty()) return text;
    const std::string masked = redactSecret(secret);
    // The search resumes behind the inserted mask, so the replacement itself is never scanned
    // again.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + masked.size()))
        text.replace(at, secret.size(), masked);
    return text;
}

bool isWebAddress(const std::string& url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        // std::tolower is undefined for negative values, hence the cast for bytes above 127.
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

bool& Navigation::checkBalance(App& app) { return MoneyAdOffer::checkBalance(app); }

// tamper_ is not copied, because its handlers set `cheat` on the original. A copy subscribes for
// itself in Start.
Navigation::Navigation(const Navigation& other)
    : Component(other),
      panelNumber(other.panelNumber),
      curNumber(other.curNumber),
      slide(other.slide),
      cheat(other.cheat),
      profilViewPanel(other.profilViewPanel),
      caseViewPanel(other.caseViewPanel),
      storeViewPanel(other.storeViewPanel),
      inventoryViewPanel(other.inventoryViewPanel),
      exitDialogPanel(other.exitDialogPanel),
      clearSavesPanel(other.clearSavesPanel),
      balanceText(other.balanceText),
      userAvatar(other.userAvatar),
      rankImage(other.rankImage),
      rankSprites(other.rankSprites),
      currentRank(other.currentRank),
      nickName(other.nickName),
      steamInfo(other.steamInfo),
      itemData(other.itemData),
      enterSteamPanel(other.enterSteamPanel),
      profileStartsPanel(other.profileStartsPanel),
      inputId(other.inputId),
      keyPrice(other.keyPrice),
      isExit(other.isExit),
      buyKeyDialog(other.buyKeyDialog),
      buyKeyMessage(other.buyKeyMessage),
      buyKeyConfirm(other.buyKeyConfirm),
      pendingKey(other.pendingKey),
      playSound(other.playSound) {}

void Navigation::sound(const std::string& name) {
    if (playSound) playSound(name);
}

void Navigation::Start() {
    App& a = app();
    // An unassigned panel is skipped, so a scene need not provide all of them.
    auto setActive = [](const Ref<GameObject>& panel, bool on) {
        if (GameObject* g = panel.get()) g->SetActive(on);
    };
    setActive(caseViewPanel, true);
    setActive(profilViewPanel, false);
    setActive(storeViewPanel, false);
    setActive(inventoryViewPanel, false);
    setActive(exitDialogPanel, false);
    setActive(buyKeyDialog, false);

    cheat.bind(a.cheatDetector());
    curNumber.bind(a.cheatDetector());
    currentRank.bind(a.cheatDetector());
    keyPrice.bind(a.cheatDetector());
    // Either source raises the same flag: an altered store entry or a report from the cheat
    // detector. The handlers capture `this`, so the subscriptions are held as a member of the same
    // object.
    tamper_.push_back(a.secureStore().subscribeAlteration([this](const std::string&) { cheat = true; }));
    tamper_.push_back(a.cheatDetector().subscribe([this](const std::string&) { cheat = true; }));

    setActive(profileStartsPanel, false);
    setActive(clearSavesPanel, false);
    isExit = false;

    // In the menu scene both numbers are 1 and the case view is already active, so Update has
    // nothing to do. In another scene 3 differs from 1, and the first Update switches to the
    // inventory.
    panelNumber = a.sceneBuildIndex() == kMenuScene ? 1 : 3;
    curNumber = 1;

    // Only a missing balance gets the starting 1.00; a balance spent down to 0 still has its key
    // and is not topped up.
    if (!a.secureStore().HasKey(kBalanceKey)) a.secureStore().SetFloat(kBalanceKey, 1.0f);
    showMoney();
}

void Navigation::showMoney() {
    if (Text* t = balanceText.get()) t->text = Money::format(Money::balance(app().secureStore()));
}

// Hides the other panels before showing the chosen one. An unknown number changes nothing, while a
// known number whose panel is unassigned still hides the rest. clearSavesPanel has no number of
// its own, but every switch closes it.
void Navigation::showPanel(int panel) {
    GameObject* shown = nullptr;
    switch (panel) {
        case 1: shown = caseViewPanel.get(); break;
        case 2: shown = storeViewPanel.get(); break;
        case 3: shown = inventoryViewPanel.get(); break;
        case 4: shown = exitDialogPanel.get(); break;
        case 5: shown = profilViewPanel.get(); break;
        default: return;
    }
    for (const Ref<GameObject>* p :
         {&caseViewPanel, &profilViewPanel, &storeViewPanel, &inventoryViewPanel, &exitDialogPanel, &clearSavesPanel})
        if (GameObject* g = p->get(); g && g != shown) g->SetActive(false);
    if (shown) shown->SetActive(true);
}

void Navigation::Update() {
    App& a = app();
    // The flag is taken by reference, so clearing it here resets the shared one and a payout
    // refreshes the text once.
    if (bool& flag = checkBalance(a); flag) {
        showMoney();
        flag = false;
    }
    // GetKey stays true while the key is held; isExit keeps the dialog from being requested again
    // every frame until Quit_No or Quit_Yes clears it.
    if (a.input().GetKey(KeyCode::Escape) && !isExit) {
        sound("ButtonSound");
        request(4);
        sound("Info");
        slide = false;
        isExit = true;
    }
    if (panelNumber == curNumber || slide) return;
    switch (panelNumber) {
        // 0 means "back to where we were". With the store open, Escape sets panelNumber to 4 and
        // leaves curNumber at 2; Quit_No then requests 0, which restores panelNumber to 2 and
        // shows the store again.
        case 0:
            panelNumber = curNumber;
            showPanel(curNumber);
            break;
        case 1:
        case 2:
        case 3:
        case 5:
            showPanel(panelNumber);
            curNumber = panelNumber;
            break;
        // curNumber is deliberately not updated here, as it remembers the panel under the dialog.
        case 4: showPanel(4); break;
        default: break;
    }
    // While the exit dialog is open the two numbers stay different, so only this flag stops the
    // switch from repeating each frame.
    slide = true;
}

void Navigation::BuyKeyButton(int idKey) {
    App& a = app();
    SecureStore& store = a.secureStore();
    // Whole cents: a key costs no more than the balance holds, and the balance never goes below 0.
    if (!Money::debit(store, keyPrice)) return;
    // Each key kind has its own counter in the store, for example "key3" for idKey 3. It is raised
    // only after the debit succeeded, so a refused payment adds no key.
    const std::string key = "key" + std::to_string(idKey);
    store.SetInt(key, store.GetInt(key) + 1);
    showMoney();
    a.LoadScene(kCaseOpeningScene);
}

// Prepares the question or the refusal and spends nothing. The payment is decided again by
// Money::debit in BuyKeyButton, since the balance may change while the dialog is open.
void Navigation::AskToBuyKey(int idKey) {
    const float balance = app().secureStore().GetFloat(kBalanceKey);
    const float price = keyPrice;
    char text[128];
    const bool covers = balance >= price - 0.01f;
    if (covers)
        std::snprintf(text, sizeof text, "Buy a key for %.2f $? You have %.2f $.", static_cast<double>(price),
                      static_cast<double>(balance));
    else
        std::snprintf(text, sizeof text, "Not enough money: a key costs %.2f $ and you have %.2f $.",
                      static_cast<double>(price), static_cast<double>(balance));
    // -1 marks that nothing may be bought, so ConfirmBuyKey after a refusal only closes the
    // dialog.
    pendingKey = covers ? idKey : -1;
    if (Text* t = buyKeyMessage.get()) t->text = text;
    if (GameObject* g = buyKeyConfirm.get()) g->SetActive(covers);
    if (GameObject* g = buyKeyDialog.get()) g->SetActive(true);
    sound("Info");
}

void Navigation::ConfirmBuyKey() {
    // Copied first, because CancelBuyKey resets pendingKey. A second confirmation then finds -1
    // and buys nothing.
    const int key = pendingKey;
    CancelBuyKey();
    if (key >= 0) BuyKeyButton(key);
}

void Navigation::CancelBuyKey() {
    pendingKey = -1;
    if (GameObject* g = buyKeyDialog.get()) g->SetActive(false);
}

void Navigation::ProfilePanel() {
    request(5);
    SecureStore& store = app().secureStore();
    // The lookup reads currentRank only after awaiting its request, while the rank is worked out
    // just below.
    if (store.HasKey(kSteamIdKey)) StartCoroutine(profileLookup(store.GetString(kSteamIdKey)));
    else sound("Info");

    const int cases = store.GetInt(kCasesAllKey);
    // The last threshold reached wins. With 120 cases and a step of 50, ranks 0, 1 and 2 pass (0,
    // 50, 100) and 150 does not, so the rank is 2. The number of sprites caps the rank; with no
    // sprites it stays unchanged.
    for (int i = 0; i < static_cast<int>(rankSprites.size()); ++i)
        if (cases >= kBadgeStep * i) currentRank = i;
}

void Navigation::SetSteamId() {
    // The typed ID is not stored here; profileLookup does that once a player was found.
    if (InputField* field = inputId.get()) StartCoroutine(profileLookup(field->text()));
}

void Navigation::LogOut() {
    // Without the stored ID, the next ProfilePanel call starts no lookup.
    app().secureStore().DeleteKey(kSteamIdKey);
    if (GameObject* g = profileStartsPanel.get()) g->SetActive(false);
    if (GameObject* g = enterSteamPanel.get()) g->SetActive(true);
    sound("Info");
}

void Navigation::Quit_Yes() {
    // Quitting ends the game: what the profile holds is written first, then the main loop stops and
    // closes the window.
    isExit = false;
    app().flushStores();
    app().Quit();
}

void Navigation::Quit_No() {
    // Clearing the flag lets Escape open the dialog again.
    isExit = false;
    request(0);
}

void Navigation::ClearSaves() {
    // The balance goes too, so the next Navigation to start finds no balance key and writes the
    // starting 1.00.
    app().secureStore().DeleteAll();
    if (GameObject* g = clearSavesPanel.get()) g->SetActive(false);
    app().LoadScene(kMenuScene);
}

// ---- profile lookup ----

std::string Navigation::escapeQueryValue(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Bytes are read as unsigned so that c >> 4 stays within 0 to 15 as an index. A space (0x20)
    // becomes "%20", and a two-byte UTF-8 letter becomes two escapes.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string Navigation::requestUrl(const std::string& base, const std::string& key, const std::string& steamId) {
    // Both values are escaped, so an '&' or '=' typed into the ID stays part of the value instead
    // of starting another parameter.
    return base + kSteamPath + "?key=" + escapeQueryValue(key) + "&steamids=" + escapeQueryValue(steamId);
}

std::string Navigation::greeting(const std::string& personaName, const std::string& steamId) {
    return "<size=65>Hello,</size> <color=red>" + personaName + "</color> \n<size=65>ID:<color=yellow>" + steamId +
           "</color></size>";
}

// steamId is taken by value: the coroutine outlives the call that started it, and a reference to
// the caller's temporary string would dangle after the first wait.
Routine Navigation::profileLookup(std::string steamId) {
    App& a = app();
    const Settings& settings = kits(a).settings();
    const std::string& apiKey = settings.steamWebApiKey;
    // Kept without the key, which must not outlive the request.
    steamInfo = settings.steamApiBaseUrl + kSteamPath + "?steamids=" + escapeQueryValue(steamId);
    WebRequest request = WebRequest::Get(a, requestUrl(settings.steamApiBaseUrl, apiKey, steamId));
    co_await request;

    // Only an answer that says there is no such player (or an ID that cannot be one) unlinks the
    // Steam ID; a network failure, a server error or a broken answer keeps it for the next lookup.
    std::string problem;
    bool noSuchPlayer = false;
    nlohmann::json document;
    // The request error is tested before the ID's length, so a failed request keeps the stored ID
    // even when the length is wrong too.
    if (!request.error().empty()) {
        problem = withoutSecret(request.error(), apiKey);
    } else if (steamId.size() != kSteamIdLength) {
        problem = "the Steam ID is not " + std::to_string(kSteamIdLength) + " characters long";
        noSuchPlayer = true;
    } else {
        // With exceptions turned off, malformed text yields a discarded value. That is not an
        // object, so it ends as "cannot be read".
        document = nlohmann::json::parse(request.text(), nullptr, false);
        const nlohmann::json* players = nullptr;
        if (document.is_object() && document.contains("response") && document["response"].is_object() &&
            document["response"].contains("players"))
            players = &document["response"]["players"];
        if (!players || !players->is_array()) {
            problem = "the answer cannot be read";
        } else if (players->empty() || !(*players)[0].is_object()) {
            problem = "the answer holds no player";
            noSuchPlayer = true;
        }
    }
    if (!problem.empty()) {
        a.log().warning("Navigation: profile lookup failed: " + problem);
        if (noSuchPlayer) {
            LogOut();
        } else {
            if (GameObject* g = profileStartsPanel.get()) g->SetActive(false);
            sound("Info");
        }
        co_return;
    }

    // `players` points into `document` and must not be used after this move, so the player is
    // looked up again in itemData. The checks above guarantee that the path exists.
    itemData = std::move(document);
    const nlohmann::json& player = itemData["response"]["players"][0];
    // A member that is missing or not a string reads as empty. For the avatar, isWebAddress then
    // turns the empty address down.
    auto text = [&](const char* member) {
        auto it = player.find(member);
        return it != player.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (Text* t = nickName.get()) t->text = greeting(text("personaname"), steamId);
    StartCoroutine(avatarDownload(text("avatarfull")));
    // A rank without a matching sprite leaves the badge image as it was.
    const int rank = currentRank;
    if (Image* image = rankImage.get(); image && rank >= 0 && rank < static_cast<int>(rankSprites.size()))
        image->sprite = rankSprites[static_cast<std::size_t>(rank)];
    if (GameObject* g = profileStartsPanel.get()) g->SetActive(true);
    a.secureStore().SetString(kSteamIdKey, steamId);
}

// As in profileLookup, the string is taken by value so that it survives the wait.
Routine Navigation::avatarDownload(std::string url) {
    // The address comes from an outside answer: only web addresses are fetched.
    if (!isWebAddress(url)) {
        app().log().warning("Navigation: the avatar address is not an http or https address");
        co_return;
    }
    WebRequest request = WebRequest::Get(app(), url);
    co_await request;
    Sprite sprite = SpriteFactory::Create(request.texture(), Rect(0, 0, 140, 140), Vector2(0, 0));
    if (Image* image = userAvatar.get()) image->sprite = sprite;
}

}  // namespace bm
