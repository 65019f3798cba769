/*
 * Shows each achievement's stored progress on a card. Start() gives missing counters a 0, then
 * fills and copies the card once per entry, while SetUpdateAchievement() refills it from the
 * store. Both go through setCard(), which writes the same set of widgets for every entry.
 */
#include "profile/Achievement.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/SecureStore.h"
#include "services/StoreKeys.h"

namespace bm {

void Achievement::Start() {
    App& a = app();
    // The callback holds a Ref rather than this, so it does nothing once the component is gone.
    watch_.watch(a, [ref = Ref<Achievement>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    SecureStore& s = a.secureStore();
    for (std::size_t j = 0; j < achievement.size(); ++j) {
        std::string k = keys::achievement(static_cast<int>(j));
        // Only a missing key is written, so earlier progress is kept.
        if (!s.HasKey(k)) s.SetInt(k, 0);
    }
    GameObject* card = achievementPrefab.get();
    for (std::size_t i = 0; i < achievement.size(); ++i) {
        // Filled before Instantiate, so a copy made from those widgets shows this entry and not
        // the one before.
        setCard(i, false);
        if (!card) continue;
        GameObject& copy = a.Instantiate(*card, achievementContent.get());
        copy.transform().localPosition = Vector3::zero();
        copy.transform().localRotation = Quaternion::identity();
        copy.transform().localScale = Vector3(1.0f, 1.0f, 0.0f);
    }
}

void Achievement::SetUpdateAchievement() {
    for (std::size_t i = 0; i < achievement.size(); ++i) setCard(i, true);
}

void Achievement::setCard(std::size_t i, bool alwaysWriteProgress) {
    const achiev& e = achievement[i];
    if (Text* t = achievementName.get()) t->text = e.achievName;
    if (Text* t = achievementDescription.get()) t->text = e.achievDescription;
    if (Image* img = achievementImage.get()) img->sprite = e.achievImage;
    const int p = app().secureStore().GetInt(keys::achievement(static_cast<int>(i)));
    const int t = e.forCompleteCount;
    // Progress 3 of 10 shows "3 / 10" and fills 0.3. Progress 0 of 0 counts as complete and so
    // never reaches the division.
    if (p < t) {
        if (Image* done = achievementCompleted.get()) done->setEnabled(false);
        if (Text* pt = progressText.get()) pt->text = std::to_string(p) + " / " + std::to_string(t);
        if (Image* fill = achievementProgress.get()) fill->fillAmount = static_cast<float>(p) / static_cast<float>(t);
    } else {
        if (Image* done = achievementCompleted.get()) done->setEnabled(true);
        // For 12 of 10 the text is "12 / 10" on an update but empty from Start(); the bar stays at
        // 1.
        if (Text* pt = progressText.get()) pt->text = alwaysWriteProgress ? std::to_string(p) + " / " + std::to_string(t) : "";
        if (Image* fill = achievementProgress.get()) fill->fillAmount = 1.0f;
    }
}

}  // namespace bm
