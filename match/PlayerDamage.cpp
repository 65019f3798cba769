#include "match/PlayerDamage.h"

#include <algorithm>

#include "match/HitBox.h"
#include "match/RagdollController.h"
#include "match/LeaderboardReporter.h"
#include "match/MatchProtocol.h"
#include "platform/kits/Kits.h"
#include "match/MatchStats.h"
#include "match/MatchValues.h"
#include "match/PeerLimits.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"
#include "platform/render/Camera.h"
#include "platform/store/SecureStore.h"
#include "profile/PendingBonuses.h"

namespace bm {

using namespace match;

void PlayerDamage::Awake() {
    CheatDetector& detector = app().cheatDetector();
    cheat.bind(detector);
    hp.bind(detector);
    currentHp.bind(detector);
    // A late joiner's copy gets the hits the server kept for it right after its creation, before
    // Start: the health starts here.
    currentHp = hp.get();
    declareRemoteCall(*this, kRpcDoDamage, &PlayerDamage::DoDamage, RpcSender::Anyone);
    declareRemoteCall(*this, kRpcDoSwapTeams, &PlayerDamage::DoSwapTeams, RpcSender::Owner);
    on(kMsgSwapTeams, &PlayerDamage::SwapTeams);
}

namespace {

// A hit as another player's call carries it: refused (and counted) unless the attacker is the
// sender and the damage is a number that some weapon of the game can deal.
bool acceptHit(App& app, float damage, const PlayerRef& attacker, float limit) {
    Network* n = Network::of(app);
    if (!n) return finite(damage);
    const PlayerRef& sender = n->currentSender();
    if (!sender) return finite(damage);  // not a remote call: a direct call on this device
    if (attacker != sender) {
        n->refuse(RefusalKind::BadValue, sender, kRpcDoDamage, "the attacker argument is not the sender");
        return false;
    }
    if (!finite(damage) || damage < 0 || damage > limit) {
        n->refuse(RefusalKind::BadValue, sender, kRpcDoDamage,
                  "damage " + std::to_string(damage) + " is outside 0 to " + std::to_string(limit));
        return false;
    }
    return true;
}

// The owner's device counts its player's death; one that credits no other player of the room
// (no attacker, the player himself, or one who has left) is a suicide.
void countOwnDeath(App& app, const PlayerRef& attacker) {
    Network* n = Network::of(app);
    if (!n) return;
    net::RoomClient& c = n->client();
    int deaths = intProperty(c.localPlayer()->properties(), kPropDeaths).value_or(0);
    c.setPlayerProperties(c.localPlayer(), {{kPropDeaths, Value{std::int32_t{deaths + 1}}}});
    if (!attacker || attacker == c.localPlayer() || !attacker->inRoom()) ++app.state<MatchStats>().suicides;
}

}  // namespace

float PlayerDamage::hitLimit() const {
    float extra = 0;
    for (const auto& entry : hitBoxes) extra = std::max(extra, entry.damage);
    return app().state<PeerLimits>().strongestWeaponDamage + std::max(extra, largestExtra_);
}

void PlayerDamage::OnEnable() {
    if (registered_) return;
    registered_ = true;
    cheatAlert_ = app().cheatDetector().subscribe([this](const std::string&) { cheat = true; });
    alterationAlert_ = app().secureStore().subscribeAlteration([this](const std::string&) { cheat = true; });
}

NetworkView* PlayerDamage::view() const {
    if (auto* v = GetComponent<NetworkView>()) return v;
    return GetComponentInParent<NetworkView>();
}

bool PlayerDamage::isOwnersCopy() const {
    NetworkView* v = view();
    return !v || v->isMine();
}

void PlayerDamage::Start() {
    if (!hit_) currentHp = hp.get();
    for (const auto& entry : hitBoxes) largestExtra_ = std::max(largestExtra_, entry.damage);
    if (isOwnersCopy()) {
        if (Camera* cam = Camera::main(app())) camDefaultRotation = cam->transform().localRotation;
        // The local player's own character takes no hits on his own device.
        for (auto& entry : hitBoxes)
            if (Collider* c = entry.box.get()) {
                c->setEnabled(false);
                app().Destroy(*c);
            }
        hitBoxes.clear();
    } else {
        for (auto& entry : hitBoxes) {
            Collider* c = entry.box.get();
            if (!c) continue;
            HitBox& box = c->gameObject().AddComponent<HitBox>();
            box.maxDamage = entry.damage;
            box.playerDamage = this;
            c->isTrigger = false;
        }
    }
    if (GameObject* room = app().FindWithTag(kTagNetwork)) rmm = room->GetComponent<RoomMultiplayerMenu>();
}

void PlayerDamage::Update() {
    float dt = app().time().deltaTime;
    fadeValue += (0 - fadeValue) * std::min(1.0f, 2 * dt);
    fadeValueB += (0 - fadeValueB) * std::min(1.0f, 2 * dt);
    if (camRot) {
        if (Camera* cam = Camera::main(app())) {
            Transform& t = cam->transform();
            t.localRotation = Quaternion::Slerp(t.localRotation, *camRot, std::min(1.0f, 15 * dt));
        }
    }
}

void PlayerDamage::TotalDamage(float damage) {
    if (disableDamage) return;
    // Between a round's end and the restart the result is on the screen: a hit then would change
    // the scores under it. The shooter's device decides, so every device counts the same hits.
    if (rmm && rmm->roundEnded) return;
    fadeValue = 2;
    Network* n = Network::of(app());
    NetworkView* v = view();
    if (!n || !v) return;
    // Kept by the server for players who join later, so that their copy of this player has the
    // health it has everywhere else and the same hit is fatal on every device.
    v->RPC(kRpcDoDamage, net::RpcTarget::AllBuffered, damage, Value{n->client().localPlayer()});
}

GameObject* PlayerDamage::leaveRagdoll() {
    GameObject* body = app().InstantiateTemplate(ragdoll, transform().position(), transform().rotation());
    if (!body) app().log().error("the death ragdoll \"" + ragdoll + "\" of " + gameObject().name() + " is not a template");
    else if (auto* fall = body->GetComponent<RagdollController>()) fall->fallFrom(gameObject());
    return body;
}

void PlayerDamage::DoDamage(float damage, PlayerRef player) {
    if (weKilled || removed_) return;
    if (!acceptHit(app(), damage, player, hitLimit())) return;
    bool owner = isOwnersCopy();
    if (currentHp > 0 && owner) {
        StopAllCoroutines();
        StartCoroutine(doCameraShake());
    }
    fadeValueB = 2;
    hit_ = true;
    currentHp = currentHp - damage;
    if (!(currentHp < 0)) return;

    for (auto& child : gameObject().children()) child->SetActive(false);
    GameObject* body = leaveRagdoll();
    Network* n = Network::of(app());
    net::RoomClient* c = n ? &n->client() : nullptr;
    if (owner) {
        if (body) body->SendMessage(kMsgRespawnAfter);
        countOwnDeath(app(), player);
        StartCoroutine(DestroyPlayer(static_cast<float>(kDestroyAfterDeath)));
    } else {
        if (body) body->SendMessage(kMsgClearCamera);
        if (c && player && player == c->localPlayer()) {
            if (GameObject* room = app().FindWithTag(kTagNetwork))
                room->SendMessage(kMsgAddKillNotification, Value{gameObject().name()});
            int kills = intProperty(c->localPlayer()->properties(), kPropKills).value_or(0);
            LoginScore(kills + 1);
            PendingBonuses& bonuses = pendingBonuses(app());
            bonuses.exp5 = true;
            bonuses.tools5 = true;
            c->setPlayerProperties(c->localPlayer(), {{kPropKills, Value{std::int32_t{kills + 1}}}});
            auto team = stringProperty(c->localPlayer()->properties(), kPropTeamName).value_or("");
            const std::string team1 = rmm ? rmm->team_1.teamName : std::string(kTeamBlue);
            const std::string team2 = rmm ? rmm->team_2.teamName : std::string(kTeamRed);
            const char* key = team == team1 ? kRoomTeam1Score : team == team2 ? kRoomTeam2Score : nullptr;
            if (key) {
                if (rmm) {
                    rmm->RaiseTeamScore(key);
                } else if (c->room()) {
                    int score = intProperty(c->room()->properties, key).value_or(0);
                    c->setRoomProperties({{key, Value{std::int32_t{score + 1}}}});
                }
            }
        }
    }
    currentHp = 0;
    weKilled = true;
}

Routine PlayerDamage::DestroyPlayer(float delay) {
    co_await seconds(delay);
    if (Network* n = Network::of(app())) n->Destroy(gameObject());
    else app().Destroy(gameObject());
}

Routine PlayerDamage::doCameraShake() {
    Random& r = app().random();
    int x = r.RangeInt(-10, 9);
    int y = r.RangeInt(-10, 9);
    camRot = Quaternion::Euler(static_cast<float>(x), static_cast<float>(y), 0);
    co_await seconds(0.1);
    camRot = camDefaultRotation;
}

void PlayerDamage::SwapTeams() {
    if (NetworkView* v = view()) v->RPC(kRpcDoSwapTeams, net::RpcTarget::All);
}

void PlayerDamage::DoSwapTeams() {
    if (weKilled || removed_) return;
    // The swap takes this character out of the round on every device at the same point of the
    // server's order: later hits on it count nothing anywhere.
    removed_ = true;
    GameObject* body = leaveRagdoll();
    if (!isOwnersCopy()) {
        if (body) body->SendMessage(kMsgClearCamera);
        return;
    }
    if (body) body->SendMessage(kMsgRespawnAfter);
    StartCoroutine(DestroyPlayer(0));
}

void PlayerDamage::OnDestroy() {
    // The owner destroyed its living character (a round restart, a new spawn): the hits that the
    // server ordered before the destroy still land, and a fatal one among them is a death here as
    // it is a kill on the attacker's device. The stand-in keeps the health for them.
    if (weKilled || removed_ || !isOwnersCopy()) return;
    Network* n = Network::of(app());
    NetworkView* v = view();
    if (!n || !v || v->viewID == 0 || !n->beingDestroyed(v->viewID)) return;
    struct Remains {
        float hp;
        bool over = false;
    };
    auto remains = std::make_shared<Remains>(Remains{currentHp.get()});
    App* a = &app();
    const float limit = hitLimit();
    n->keepTombstone(v->viewID, [a, remains, limit](const net::RpcEvent& e) {
        if (remains->over) return;
        Network* net = Network::of(*a);
        if (e.method == kRpcDoSwapTeams) {
            if (e.sender == net->client().localPlayer()) remains->over = true;
            return;
        }
        if (e.method != kRpcDoDamage || !e.sender || !e.sender->inRoom()) return;
        auto damage = e.args.size() > 0 ? valueAs<float>(e.args[0]) : std::nullopt;
        PlayerRef attacker = e.args.size() > 1 ? valueAs<PlayerRef>(e.args[1]).value_or(nullptr) : nullptr;
        if (!damage || !acceptHit(*a, *damage, attacker, limit)) return;
        remains->hp -= *damage;
        if (!(remains->hp < 0)) return;
        remains->over = true;
        countOwnDeath(*a, attacker);
    });
}

void PlayerDamage::LoginScore(int killscore) {
    // The answer may come after this character is gone, so it holds on to the App only.
    Log* log = &app().log();
    leaderboardReporter(app()).ReportScore(killscore, kits(app()).settings().leaderboardId, [log, killscore](bool ok) {
        if (ok) log->info("Successfully reported score " + std::to_string(killscore));
        else log->warning("the leaderboard refused the score " + std::to_string(killscore));
    });
}

void PlayerDamage::OnGUI() {
    Gui& g = gui();
    const int W = app().screen().width;
    const int H = app().screen().height;
    if (isOwnersCopy()) {
        if (guiSKin) g.skin = guiSKin;
        g.depth = 10;
        g.color = Color(1, 1, 1, fadeValueB);
        g.DrawTexture(Rect(0, 0, static_cast<float>(W), static_cast<float>(H)), bloodyScreen);
        g.color = Color::white();
        g.Box(Rect(static_cast<float>(W - 220), static_cast<float>(H - 55), 100, 45),
              "HP | " + std::to_string(static_cast<int>(currentHp.get())));
    } else {
        g.color = Color(1, 1, 1, fadeValue);
        g.DrawTexture(Rect(static_cast<float>(W / 2 - 13), static_cast<float>(H / 2 - 13), 26, 26), hitMarkTexture);
    }
}

}  // namespace bm
