/*
 * Runs the main menu: Start settles consent, tamper watching and the preferred region, and the
 * button methods then load scenes, open links or start a share. The region window is drawn from
 * OnGUI while currentWindow is Profile; its arrows change and store selectedFrom, while Save hands
 * the stored choice to the network client. Reward claims arrive through subscriptions held only
 * between OnEnable and OnDisable, and are paid into the secure store. Achievement and share
 * results come back through callbacks.
 */
#include "frontend/Menuscript.h"

#include <algorithm>
#include <cmath>

#include <filesystem>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/kits/Kits.h"
#include "platform/net/view/Network.h"
#include "platform/render/Bitmap.h"
#include "platform/render/CachePath.h"
#include "platform/render/ScreenCapture.h"
#include "platform/store/CheatDetector.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "profile/RewardPayout.h"
#include "platform/web/ShareSheet.h"
#include "platform/web/UrlOpener.h"

namespace bm {

namespace {
// The multiplayer service's region tokens, indexed like the region window's names.
constexpr std::array<const char*, Menuscript::kRegionCount> kRegionCodes{
    "eu", "us", "asia", "jp", "", "au", "usw", "sa", "cae", "kr", "in", "ru", "rue"};
}  // namespace

// Index 4 yields an empty string just as an index out of range does, and applyRegion takes empty
// as "change nothing". The table's order must match fromName, since one index serves both.
std::string Menuscript::regionCode(int index) {
    if (index < 0 || index >= kRegionCount) return {};
    return kRegionCodes[static_cast<std::size_t>(index)];
}

// Leaves out tamper_ and rewards_: their handlers capture the original's `this`. A copy makes its
// own subscriptions in Start and OnEnable.
Menuscript::Menuscript(const Menuscript& other)
    : Component(other),
      cheat(other.cheat),
      GDPR_Popup(other.GDPR_Popup),
      fromName(other.fromName),
      guiSKin(other.guiSKin),
      currentWindow(other.currentWindow),
      selectedRegion(other.selectedRegion),
      fromPrefsName(other.fromPrefsName),
      selectedFrom(other.selectedFrom) {}

void Menuscript::Start() {
    App& a = app();
    a.screen().cursorLocked = false;
    a.screen().cursorVisible = true;

    // A missing key means the question has not been answered yet, so the popup is raised and the
    // region window is queued behind it.
    if (!a.plainStore().HasKey(kConsentKey)) {
        AdsSettings();
        currentWindow = CurrentWindow::Profile;
    }
    AchievementCheck();

    cheat.bind(a.cheatDetector());
    // Either source can set the flag, and nothing in this class clears it again. Holding the
    // subscriptions as members ties the handlers, which use `this`, to the component's life.
    tamper_.push_back(a.secureStore().subscribeAlteration([this](const std::string&) { cheat = true; }));
    tamper_.push_back(a.cheatDetector().subscribe([this](const std::string&) { cheat = true; }));

    // The region saved in an earlier run is the one shown and the one played on; an edited value
    // out of the list falls back to the first region.
    if (!a.plainStore().HasKey(fromPrefsName)) {
        // With no stored index, the selectedRegion field decides the region, not selectedFrom.
        applyRegion(selectedRegion);
    } else {
        const int saved = a.plainStore().GetInt(fromPrefsName, 0);
        selectedFrom = saved >= 0 && saved < kRegionCount ? saved : 0;
        applyRegion(regionCode(selectedFrom));
    }
}

void Menuscript::OnEnable() {
    RewardTimers& timers = kits(app()).rewardTimers();
    // Dropping old subscriptions first keeps a repeated enable from paying a prize twice.
    rewards_.clear();
    rewards_.push_back(timers.onDailyClaimPrize.subscribe([this](int day) { OnClaimPrizeDailyRewards(day); }));
    rewards_.push_back(timers.onTimedClaimPrize.subscribe([this](int index) { OnClaimPrizeTimedRewards(index); }));
}

void Menuscript::OnDisable() { rewards_.clear(); }

// ---- buttons ----

void Menuscript::Profile() { currentWindow = CurrentWindow::Profile; }

void Menuscript::AdsSettings() {
    if (GameObject* popup = GDPR_Popup.get()) popup->SetActive(true);
}

// Both answers store the same marker, so the store records that the question was answered and not
// which answer was given; the answer itself goes to the ads kit. Save writes the marker out at
// once, so the popup does not return on the next launch.
void Menuscript::consent(bool given) {
    App& a = app();
    kits(a).ads().setHasUserConsent(given);
    if (GameObject* popup = GDPR_Popup.get()) popup->SetActive(false);
    a.plainStore().SetString(kConsentKey, kConsentValue);
    a.plainStore().Save();
}

void Menuscript::OnUserClickAccept() { consent(true); }
void Menuscript::OnUserClickCancel() { consent(false); }

void Menuscript::OnUserClickPrivacyPolicy() { UrlOpener::OpenURL(app(), kits(app()).settings().privacyPolicyUrl); }

void Menuscript::Roomlist() { app().LoadScene(kLobbyScene); }
void Menuscript::CaseSimulator() { app().LoadScene(kCaseOpeningScene); }
void Menuscript::WeaponWorkshop() { app().LoadScene(kWeaponWorkshopScene); }

void Menuscript::Discord() { UrlOpener::OpenURL(app(), kits(app()).settings().communityInviteUrl); }

// Sharing has to wait for the end of a frame, so it runs as a coroutine and this call returns
// before the picture is taken.
void Menuscript::InviteFriends() { StartCoroutine(ShareScreenshot()); }

void Menuscript::Leaderboard() {
    Kits& k = kits(app());
    k.gameServices().setDefaultLeaderboardForUI(k.settings().leaderboardId);
    k.gameServices().setScreenSkin(guiSKin);  // the same look as the menu's own windows
    k.gameServices().showLeaderboardUI();
}

// ---- server region ----

void Menuscript::applyRegion(const std::string& code) {
    if (code.empty()) return;
    // Without a network client the choice is only logged as not applied; the stored index is
    // untouched.
    Network* network = Network::of(app());
    if (!network) {
        app().log().warning("Menuscript: no multiplayer client, the preferred region is not applied");
        return;
    }
    network->client().settings().preferredRegion = code;
}

void Menuscript::storeRegionIndex() { app().plainStore().SetInt(fromPrefsName, selectedFrom); }

void Menuscript::OnGUI() {
    if (currentWindow != CurrentWindow::Profile) return;
    // One dialog at a time: on a first launch the region window follows the privacy question.
    if (GameObject* popup = GDPR_Popup.get(); popup && popup->activeInHierarchy()) return;
    App& a = app();
    Gui& g = gui();
    g.skin = guiSKin;
    // The window is laid out for a 1280 x 720 screen and grows with larger ones (one scale for both
    // axes), so its text stays readable on a large display; smaller screens keep the laid-out size,
    // which fits down to 800 x 600.
    const float w = static_cast<float>(a.screen().width);
    const float h = static_cast<float>(a.screen().height);
    // The smaller ratio wins, so the window fits both axes: 2560 x 1080 gives min(2, 1.5) = 1.5.
    // The position below is worked out in unscaled units, hence the division by scale: x is
    // round(2560 / 1.5 / 2 - 150) = 703 and y is 1080 / 1.5 / 2 - 165 = 195.
    const float scale = std::max(1.0f, std::min(w / 1280.0f, h / 720.0f));
    g.matrix = GuiMatrix::TRS({0.0f, 0.0f}, {scale, scale});
    const Rect rect(std::round(w / scale / 2 - 150), std::round(h / scale / 2 - 165), 310.0f, 300.0f);
    g.Window(0, rect, [this](int id) { drawRegionWindow(id); }, "");
    // The matrix is shared GUI state; without this reset, later drawing would be scaled too.
    g.matrix = GuiMatrix::identity();
}

void Menuscript::drawRegionWindow(int) {
    App& a = app();
    Gui& g = gui();
    PlainStore& store = a.plainStore();
    if (g.Button(Rect(210, 1, 68, 39), "Close")) {
        currentWindow = CurrentWindow::Main;
        // Close does not apply the region in this run. It stores the index if none is stored yet,
        // so the next Start takes the stored path.
        if (!store.HasKey(fromPrefsName)) storeRegionIndex();
    }
    g.Label(Rect(100, 40, 300, 30), "Server Region");

    // Disabling the arrows at the ends keeps selectedFrom within 0 to 12. Enabled is shared GUI
    // state, so it is set back after each arrow.
    g.enabled = selectedFrom > 0;
    if (g.Button(Rect(50, 132, 48, 38), "<")) {
        --selectedFrom;
        storeRegionIndex();
    }
    g.enabled = true;
    // Guards the array access, since selectedFrom is a public field that other code can set.
    const int shown = selectedFrom >= 0 && selectedFrom < kRegionCount ? selectedFrom : 0;
    // The whole gap between the arrows, so no region's name wraps inside a word.
    g.Label(Rect(100, 132, 122, 38), fromName[static_cast<std::size_t>(shown)]);

    g.enabled = selectedFrom < kRegionCount - 1;
    if (g.Button(Rect(224, 132, 48, 38), ">")) {
        ++selectedFrom;
        storeRegionIndex();
    }
    g.enabled = true;

    if (g.Button(Rect(90, 250, 125, 29), "Save")) {
        // Reads the stored index, which the arrows have already updated. With 4 stored the code is
        // empty, so the window closes and the preferred region stays as it was.
        applyRegion(regionCode(store.GetInt(fromPrefsName, 0)));
        currentWindow = CurrentWindow::Main;
    }
}

// ---- achievements ----

void Menuscript::AchievementCheck() {
    // The list may arrive after this component is gone, so the callback holds a Ref and checks it
    // instead of capturing `this`.
    Ref<Menuscript> self(this);
    kits(app()).gameServices().loadAchievements([self](const std::vector<AchievementState>& list) {
        if (Menuscript* m = self.get()) m->onAchievements(list);
    });
}

void Menuscript::onAchievements(const std::vector<AchievementState>& achievements) {
    const std::string& id = kits(app()).settings().newPlayerAchievementId;
    // Unlocks only if the achievement is listed and not completed; an id absent from the list does
    // nothing.
    for (const AchievementState& a : achievements)
        if (a.id == id && !a.completed) UnlockNewPlayerAchi();
}

void Menuscript::UnlockNewPlayerAchi() {
    // The callback captures the App and not `this`, so it does not depend on the menu still
    // existing when the result arrives.
    App* a = &app();
    kits(*a).gameServices().unlockAchievement(kits(*a).settings().newPlayerAchievementId,
                                              [a](bool) { a->log().info("Achievement Unlock completed: "); });
}

// ---- prize payouts ----

void Menuscript::OnClaimPrizeDailyRewards(int day) {
    App& a = app();
    const auto& list = kits(a).rewardTimers().dailyRewards();
    // The day is used directly as a list index, so a day outside the list is logged and nothing is
    // paid.
    if (day < 0 || day >= static_cast<int>(list.size())) {
        a.log().error("Menuscript: no daily reward " + std::to_string(day));
        return;
    }
    const RewardRecord& record = list[static_cast<std::size_t>(day)];
    a.log().info(record.unit);
    a.log().info(std::to_string(record.reward));

    RewardPayout::payDaily(a, record);
    // Saves straight after the payout, so the prize does not wait for a later save.
    a.secureStore().Save();
}

// Same sequence as the daily claim, but on the timed list and through payTimed.
void Menuscript::OnClaimPrizeTimedRewards(int index) {
    App& a = app();
    const auto& list = kits(a).rewardTimers().timedRewards();
    if (index < 0 || index >= static_cast<int>(list.size())) {
        a.log().error("Menuscript: no timed reward " + std::to_string(index));
        return;
    }
    const RewardRecord& record = list[static_cast<std::size_t>(index)];
    a.log().info(record.unit);
    a.log().info(std::to_string(record.reward));

    RewardPayout::payTimed(a, record);
    a.secureStore().Save();
}

// ---- screenshot share ----

Routine Menuscript::ShareScreenshot() {
    // Waits until the frame is drawn; an earlier capture could miss the GUI.
    co_await endOfFrame();
    App& a = app();
    // The capture is the finished frame with its GUI, as RGB without alpha.
    Bitmap shot = ScreenCapture::CaptureScreenshotAsImage(a);
    const std::filesystem::path file = temporaryCachePath() / kShareFileName;
    std::string why;
    // A failed write ends the routine here, so no share sheet opens for a file that was not
    // written.
    if (!shot.writePng(file, 3, &why)) {
        a.log().error("Menuscript: the screenshot could not be written: " + why);
        co_return;
    }
    ShareRequest request;
    request.file = file;
    request.subject = "Brakmoor";
    request.text = "Play Now";
    request.url = kits(a).settings().storeListingUrl;
    App* ap = &a;
    ShareSheet::Share(a, request, [ap](ShareResult result, const std::string& target) {
        ap->log().info(std::string("Share result: ") + shareResultName(result) + ", selected app: " + target);
    });
}

}  // namespace bm
