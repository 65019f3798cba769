/*
 * Draws a character's name and health bar at the place where a point of the character appears on
 * the screen. Awake and Start find the damage component and prepare the text style, Update copies
 * the object's name, and OnGUI projects the point and draws from these.
 */
#include "frontend/DrawPlayerName.h"

#include <algorithm>

#include "match/PlayerDamage.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/render/Camera.h"

namespace bm {

namespace {
constexpr float kLiftPerUnit = 3.0f;
constexpr float kMaxLift = 50.0f;
const Color kNameColor{0.1f, 0.9f, 0.5f, 1.0f};
}  // namespace

DrawPlayerName::DrawPlayerName(const DrawPlayerName& o)
    : Component(o),
      guiSKin(o.guiSKin),
      positionDisplay(o.positionDisplay),
      hpLine(o.hpLine),
      playerName(o.playerName),
      pd(o.pd),
      hpStyle(o.hpStyle) {}

void DrawPlayerName::Awake() { pd = GetComponent<PlayerDamage>(); }

void DrawPlayerName::Start() {
    // A second try, for a damage component that was not there yet in Awake.
    if (!pd) pd = GetComponent<PlayerDamage>();
    if (!positionDisplay) positionDisplay = &gameObject();
    // Starts from a fresh style, so one taken over by copying does not show through.
    hpStyle = GuiStyle();
    if (guiSKin) {
        hpStyle.font = guiSKin->font;
        if (const GuiStyle* label = guiSKin->FindStyle("Label")) hpStyle.fontSize = label->fontSize;
    }
    hpStyle.normal.textColor = Color::white();
    hpStyle.alignment = TextAnchor::MiddleCenter;
}

void DrawPlayerName::Update() { playerName = gameObject().name(); }

// The limits belong to the lower colour: exactly 60 is yellow and exactly 30 is red.
Color DrawPlayerName::barColor(float currentHp) {
    if (currentHp > 60) return Color::green();
    if (currentHp > 30) return Color::yellow();
    return Color::red();
}

void DrawPlayerName::OnGUI() {
    Gui& g = gui();
    if (guiSKin) g.skin = guiSKin;
    g.depth = 2;
    g.color = kNameColor;
    Camera* cam = Camera::main(app());
    if (!cam) return;
    GameObject* point = positionDisplay ? positionDisplay.get() : &gameObject();
    const Vector3 p = cam->WorldToScreenPoint(point->transform().position());
    if (p.z <= 0) return;
    const float H = static_cast<float>(app().screen().height);
    // A point 10 units away is lifted 30 pixels; from about 16.7 units on the lift stays at 50.
    const float lift = std::min(kLiftPerUnit * p.z, kMaxLift);
    // Screen points count y from the bottom and the GUI from the top, hence H - p.y.
    g.Label(Rect(p.x - 100, H - p.y - 5 - lift, 200, 30), playerName, hpStyle);

    PlayerDamage* damage = pd.get();
    const float hp = damage ? damage->hp.get() : 0.0f;
    const float current = damage ? damage->currentHp.get() : 0.0f;
    g.color = barColor(current);
    // Centred on the full length: hp 100 at x 400 starts at 350, and a currentHp of 40 fills 350
    // to 390, so the bar empties from the right.
    const float left = p.x - 0.5f * hp, top = H - p.y + 25 - lift;
    g.Box(Rect(left, top, hp, 5), "");
    g.DrawTexture(Rect(left, top, current, 5), hpLine);
}

}  // namespace bm
