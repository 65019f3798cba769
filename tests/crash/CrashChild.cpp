// The crash test's child: the game's menu, case and inventory screens on a profile directory,
// played by a small script through input injection (clicks on drawn buttons) until it is killed.
// It opens cases, keeps or discards the drops, sells items and buys keys, over and over.
//
// It writes to stdout, one line each, unbuffered:
//   PENDING <snapshot>   just before a transaction starts, the profile as it is about to be written
//   SHOWN <snapshot>     after a frame was presented whose profile differs from the last one shown
//   STUCK <why>          the script found nothing to do (a fault of the game or of the script)
// Usage: brakmoor-crash-child PROFILE_DIR SEED
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/Catalogues.h"
#include "content/Content.h"
#include "platform/core/App.h"
#include "platform/core/AppSystem.h"
#include "platform/core/GameObject.h"
#include "platform/gui/DrawList.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/kits/Kits.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"
#include "tests/crash/ProfileSnapshot.h"

namespace {

// Long frames, so a case roll (6 to 15 game seconds) takes few of them.
constexpr float kDt = 1.0f / 30.0f;

void emit(const std::string& line) {
    // One write per line: the parent reads whole lines even when it kills us right after.
    std::string out = line + "\n";
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) std::_Exit(3);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

class Player {
public:
    explicit Player(bm::App& app, std::uint64_t seed) : app_(app), seed_(seed) {}

    // One decision per frame; false when there is nothing the script can do.
    bool act() {
        if (wait_ > 0) {
            --wait_;
            return true;
        }
        if (shownObject("GDPR_Popup")) return click("ConsentAccept");
        if (app_.gui().drawList().find(bm::DrawKind::Label, "Server Region")) return click("Close");
        if (button("ConfirmBuyKey")) return click("ConfirmBuyKey");  // the key shop asks first
        bm::SecureStore& store = app_.secureStore();
        // A fresh profile gets its keys at the first start of the case screen.
        const int keys = store.HasKey("key0") ? store.GetInt("key0") : 1;
        const int scene = app_.sceneBuildIndex();
        if (scene == bm::content::kCaseOpeningBuildIndex) {
            if (button("Keep")) return click(++drops_ % 4 == 0 ? "Discard" : "Keep");
            if (shownObject("RollView")) return true;  // the strip is rolling
            if (keys > 0 && button("0")) return click("0");
            return click("Back");
        }
        if (keys > 0) {
            if (button("CasesButton")) return click("CasesButton");
            return back();
        }
        const float money = store.GetFloat("Balance2");
        if (money + 0.005f >= bm::content::keyPrice(0)) {
            if (button("BuyKey0")) return click("BuyKey0");
            if (button("StoreButton")) return click("StoreButton");
            return back();
        }
        if (button("Sell")) return click("Sell");
        const int count = store.GetInt("inv_count");
        bool unsold = false;
        for (int i = 0; i < count; ++i) {
            std::string code = store.GetString("InvId" + std::to_string(i));
            if (code == "e-e-e") continue;
            unsold = true;
            if (button(code)) return click(code);
        }
        if (unsold) {
            if (button("InventoryButton")) return click("InventoryButton");
        } else {
            // Nothing left to sell and too little money: start a fresh profile (DELETE SAVES).
            if (button("ConfirmClearSaves")) return click("ConfirmClearSaves");
            if (button("ClearSavesButton")) return click("ClearSavesButton");
            if (button("ProfileButton")) return click("ProfileButton");
        }
        if (back()) return true;
        why_ = "no keys, " + std::to_string(money) + " money, nothing to sell and no way to start afresh";
        return false;
    }
    const std::string& why() const { return why_; }

private:
    const bm::DrawEntry* button(const std::string& name) const {
        for (const bm::DrawEntry& e : app_.gui().drawList())
            if (e.kind == bm::DrawKind::Button && (e.controlName == name || (e.controlName.empty() && e.text == name)))
                return &e;
        return nullptr;
    }
    bool shownObject(const std::string& name) const {
        bm::GameObject* g = app_.Find(name);
        return g && g->activeInHierarchy();
    }
    bool click(const std::string& name) {
        const bm::DrawEntry* e = button(name);
        if (!e) {
            why_ = "no button " + name;
            return false;
        }
        app_.input().click(e->screenRect.center());
        if (trace_)
            std::fprintf(stderr, "scene %d: click %s (keys %d, money %.3f)\n", app_.sceneBuildIndex(), name.c_str(),
                         app_.secureStore().GetInt("key0"), static_cast<double>(app_.secureStore().GetFloat("Balance2")));
        wait_ = 1 + static_cast<int>((seed_ + ++clicks_) % 3);
        return true;
    }
    bool back() {
        for (const char* name : {"StorePanel Back", "InventoryViewPanel Back", "ProfilePanel Back"})
            if (button(name)) return click(name);
        return false;
    }

    bm::App& app_;
    std::uint64_t seed_;
    int wait_ = 3;  // the first frames start the menu
    int drops_ = 0;
    std::uint64_t clicks_ = 0;
    std::string why_;
    bool trace_ = std::getenv("BM_CRASH_TRACE") != nullptr;
};

// Reports the profile as each frame is presented (the App has committed the frame's changes by
// then); writes made later in the frame, by a scene load, are shown and reported with the next one.
class ShownReporter : public bm::AppSystem {
public:
    void endFrame(bm::App& app) override {
        std::string now = bm::test::profileSnapshot(app.secureStore().database(), app.secureStore());
        if (now == shown_) return;
        emit("SHOWN " + now);
        shown_ = std::move(now);
    }

private:
    std::string shown_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brakmoor-crash-child PROFILE_DIR SEED\n");
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    bm::AppOptions options;
    options.name = "crash-child";
    options.profileDir = std::filesystem::path(argv[1]);
    options.seed = seed;
    options.echoLog = std::getenv("BM_CRASH_TRACE") != nullptr;
    bm::App app(options);
    bm::installPhysics(app);
    bm::installKits(app, {});
    bm::content::registerContent(app);

    bm::PreferenceDatabase& db = app.secureStore().database();
    app.LoadSceneNow(bm::content::kMenuBuildIndex);

    app.addSystem(std::make_unique<ShownReporter>());
    Player player(app, seed);
    // Every action writes the profile within a case roll's time; a longer silence is a fault.
    constexpr int kQuietFrames = 1500;
    std::uint64_t commits = 0, seen = 0;
    db.setCommitObserver([&] {
        ++commits;
        emit("PENDING " + bm::test::profileSnapshot(db, app.secureStore()));
    });
    for (int frame = 0, quiet = 0; frame < 200000; ++frame) {
        if (!player.act()) {
            emit("STUCK " + player.why());
            return 1;
        }
        app.frame(kDt);
        quiet = commits == seen ? quiet + 1 : 0;
        seen = commits;
        if (quiet > kQuietFrames) {
            emit("STUCK nothing was saved for " + std::to_string(kQuietFrames) + " frames in scene " +
                 std::to_string(app.sceneBuildIndex()));
            return 1;
        }
    }
    return 0;
}
