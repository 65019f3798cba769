#pragma once
// The name tag of a player character: its object's name and a health bar above a point of the
// character, as the main camera sees it, drawn with the immediate-mode GUI. The tag rises with
// distance (3 pixels per unit, at most 50) and is not drawn for a point behind the camera. The bar
// is `hp` pixels long, filled `currentHp` pixels, green above 60, yellow above 30, red below.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"
#include "platform/gui/GuiStyle.h"
#include "platform/gui/TextureRef.h"

namespace bm {

class PlayerDamage;

class DrawPlayerName : public Component {
public:
    DrawPlayerName() = default;
    // Out of line: the references' types are complete only in the source file.
    DrawPlayerName(const DrawPlayerName& other);

    std::shared_ptr<GuiSkin> guiSKin;
    Ref<GameObject> positionDisplay;  // this object when unset
    TextureRef hpLine;
    std::string playerName;
    Ref<PlayerDamage> pd;
    GuiStyle hpStyle;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

    static Color barColor(float currentHp);
};

}  // namespace bm
