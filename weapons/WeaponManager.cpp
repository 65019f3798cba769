#include "weapons/WeaponManager.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "weapons/WeaponScript.h"

namespace bm {

WeaponManager::WeaponManager(const WeaponManager& other) = default;

bool WeaponManager::sightsUp() const { return SelectedWeapon && SelectedWeapon->aimed; }

void WeaponManager::Awake() {
    // Waking every weapon once runs its creation set-up.
    auto children = gameObject().children();
    for (auto& child : children) child->SetActive(true);
    availableWeapons.clear();
    for (WeaponScript* w : gameObject().GetComponentsInChildren<WeaponScript>(true)) availableWeapons.push_back(w);
    for (auto& child : children) child->SetActive(false);
    for (auto& w : allWeapons)
        if (w) w->gameObject().SetActive(false);
    if (index >= 0 && index < static_cast<int>(allWeapons.size()) && allWeapons[index])
    {
        TakeFirstWeapon(*allWeapons[index]);
        // Known from the start, so control switches see the weapon before its first frame.
        SelectedWeapon = allWeapons[index];
    }
}

void WeaponManager::playTakeIn() {
    if (auto* source = GetComponent<AudioSource>()) {
        source->clip = takeInAudio;
        if (takeInAudio) source->Play();
    }
}

void WeaponManager::TakeFirstWeapon(WeaponScript& nextWeapon) {
    playTakeIn();
    nextWeapon.gameObject().SetActive(true);
    nextWeapon.gameObject().SendMessage("selectWeapon", {}, SendMessageOptions::RequireReceiver);
    canSwitch = true;
}

void WeaponManager::startSwitch(int from, int to) {
    StartCoroutine(SwitchWeapons(allWeapons[from], allWeapons[to]));
    index = to;
}

void WeaponManager::Update() {
    if (app().time().paused()) return;
    const int count = static_cast<int>(allWeapons.size());
    if (index < 0 || index >= count) return;
    SelectedWeapon = allWeapons[index];
    if (count < 2) {
        queuedSteps_ = 0;
        return;
    }
    // Presses during a switch are kept and played one after the other as each switch ends, so
    // quick presses are not lost; never more than a round of the slots is kept.
    // The wheel turned towards the player (down) takes the next weapon, away from the player the previous.
    const float wheel = app().input().GetAxisRaw("Mouse ScrollWheel");
    if (app().input().touch().GetKeyDown(KeyCode::Alpha2) || wheel < 0.0f) queuedSteps_ = std::min(queuedSteps_ + 1, count);
    if (app().input().GetKeyDown(KeyCode::Alpha1) || wheel > 0.0f) queuedSteps_ = std::max(queuedSteps_ - 1, -count);
    if (!canSwitch || queuedSteps_ == 0) return;
    if (queuedSteps_ > 0) {
        --queuedSteps_;
        startSwitch(index, index < count - 1 ? index + 1 : 0);
    } else {
        ++queuedSteps_;
        startSwitch(index, index < 1 ? count - 1 : index - 1);
    }
}

Routine WeaponManager::SwitchWeapons(Ref<WeaponScript> currentWeapon, Ref<WeaponScript> nextWeapon) {
    canSwitch = false;
    if (currentWeapon && currentWeapon->gameObject().activeInHierarchy())
        currentWeapon->gameObject().SendMessage("deselectWeapon", {}, SendMessageOptions::RequireReceiver);
    co_await seconds(SwitchTime);
    playTakeIn();
    if (currentWeapon) currentWeapon->gameObject().SetActive(false);
    if (nextWeapon) {
        nextWeapon->gameObject().SetActive(true);
        nextWeapon->gameObject().SendMessage("selectWeapon", {}, SendMessageOptions::RequireReceiver);
    }
    canSwitch = true;
}

}  // namespace bm
