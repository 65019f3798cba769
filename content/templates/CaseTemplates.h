#pragma once
// The parts the case screens copy and share: the five rarity tiles of the roll strip, the case
// card, the inventory's slot and item, the achievement card, the money-offer panel and the sound
// player of the case screens. Each template builder puts its object under `holder` (an inactive
// object, so templates are never drawn or started; their copies are) and returns the parts the
// screen component sets before each copy. Sizes are canvas units of the 1920 x 1080 reference.
//
// Buttons inside templates get no listeners here: a copied listener would still point at the
// template. The components on the copies (ButtonId, Item) wire their own buttons.
#include <array>
#include <functional>
#include <string>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/Text.h"
#include "platform/math/Vector2.h"
#include "profile/Case.h"

namespace bm {
class ButtonId;
class MoneyAdOffer;
}  // namespace bm

namespace bm::content {

// The tile of one rarity tier on the roll strip: its own picture (the item's card) with a 2D
// collider for the line checker's ray, and a band of the tier's colour.
inline constexpr Vector2 kTileSize{240.0f, 160.0f};
inline constexpr float kTileSpacing = 256.0f;
GameObject& makeRollTile(App& app, GameObject& holder, int tier);

struct CaseCardParts {
    GameObject* card = nullptr;
    Text* name = nullptr;
    Image* image = nullptr;
    Text* keyCount = nullptr;
    Image* keyImage = nullptr;
    GameObject* openButton = nullptr;
    ButtonId* buttonId = nullptr;
};
inline constexpr Vector2 kCaseCardSize{460.0f, 640.0f};
CaseCardParts makeCaseCard(App& app, GameObject& holder);

// The inventory's slot (a dark cell) and item (its picture fills the slot; its first child is the
// stack-count badge).
inline constexpr Vector2 kSlotSize{208.0f, 148.0f};
GameObject& makeSlotTemplate(App& app, GameObject& holder);
GameObject& makeItemTemplate(App& app, GameObject& holder);

struct AchievementCardParts {
    GameObject* card = nullptr;
    Text* name = nullptr;
    Image* image = nullptr;
    Text* description = nullptr;
    Image* progress = nullptr;
    Image* completed = nullptr;
    Text* progressText = nullptr;
};
inline constexpr Vector2 kAchievementCardSize{1180.0f, 150.0f};
AchievementCardParts makeAchievementCard(App& app, GameObject& holder);

// A big button of the case screens: `color` over a light gradient with a bold caption, placed
// from `anchor` of its parent (its centre unless given).
Button& caseButton(App& app, const std::string& name, GameObject& parent, Vector2 position, Vector2 size,
                   const std::string& label, Color color, int fontSize, Vector2 anchor = {0.5f, 0.5f});
// The opaque colour of the modal boxes (nothing below shows through them).
Color boxColor();

// A full-screen dimmed layer under `parent` that holds a modal panel; hidden and shown as one.
GameObject& modalLayer(App& app, const std::string& name, GameObject& parent);

// The money offer: `MoneyAdOffer` on `host` with its offer panel (a modal under `overlayParent`,
// "Watch a short video" with WATCH and NO THANKS), and `offerButton` wired to open it.
MoneyAdOffer& addMoneyOffer(App& app, GameObject& host, GameObject& overlayParent, Button& offerButton,
                            const std::function<void(const std::string&)>& playSound);

// The sound player of the case screens: "Info", "Roll" and "OpenCase" made in code, played on an
// audio source on `holder`. Unknown names are ignored.
std::function<void(const std::string&)> caseSoundPlayer(GameObject& holder);

}  // namespace bm::content
