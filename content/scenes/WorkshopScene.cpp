/*
 * Assembles the workshop from code: a camera and lights around the origin, a canvas with its
 * panels, and for each entry of ShopWeapons::all() a flag object, a pick button, a caption, a buy
 * button and a model of boxes. A pick clears the shop's state and passes the weapon's name to
 * CanvasScript. A BUY click is bound to BuyWeaponNew and then to BuyFeedback, which reads the
 * outcome from the shop and the tools counter. These components sit on the canvas root and refer
 * to one another, so they are created before the loop that binds buttons to them.
 */
#include "content/scenes/WorkshopScene.h"

#include <array>
#include <string>

#include "content/ProceduralAssets.h"
#include "content/templates/ScreenSounds.h"
#include "content/ui/Widgets.h"
#include "frontend/Rotator.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/Text.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/SecureStore.h"
#include "profile/BuyWeaponNew.h"
#include "profile/CanvasScript.h"
#include "profile/WeaponBoughtFlag.h"
#include "profile/WeaponToolsCounter.h"
#include "services/StoreKeys.h"
#include "profile/ShopWeapons.h"
#include "profile/ToolsAdReward.h"

namespace bm::content {

namespace {

using namespace ui;

// One part of a rifle model: a box of `size` centred at `at`, in the given colour.
struct Part {
    // Names the part's object and, with the weapon's name in front, its material. It points at a
    // string literal, so nothing has to free it.
    const char* name;
    Vector3 at;
    // Becomes the cube's local scale, as `at` becomes its local position, both under the model's
    // tilt object.
    Vector3 size;
    Color color;
};

// Rifle shapes of boxes, lengths along +z (the muzzle), about 1.4 units long, centred on the grip.
std::vector<Part> rifleParts(const std::string& weapon) {
    const Color metal(0.22f, 0.23f, 0.26f, 1), steel(0.55f, 0.58f, 0.62f, 1);
    if (weapon == "AWP") {
        const Color green(0.28f, 0.36f, 0.22f, 1);
        // Neighbouring boxes overlap so that no gap shows along the gun: the body spans z -0.36 to
        // 0.16, the barrel 0.13 to 0.83 and the muzzle 0.81 to 0.89. After moving or shortening
        // one box, check the ends of the next.
        return {{"Stock", {0, -0.02f, -0.52f}, {0.09f, 0.18f, 0.34f}, green},
                {"Body", {0, 0, -0.1f}, {0.1f, 0.13f, 0.52f}, green},
                {"Barrel", {0, 0.02f, 0.48f}, {0.04f, 0.04f, 0.7f}, metal},
                {"Muzzle", {0, 0.02f, 0.85f}, {0.06f, 0.06f, 0.08f}, metal},
                {"Scope", {0, 0.13f, -0.08f}, {0.07f, 0.07f, 0.4f}, metal},
                {"ScopeLens", {0, 0.13f, 0.13f}, {0.09f, 0.09f, 0.04f}, steel},
                {"Magazine", {0, -0.12f, 0}, {0.06f, 0.12f, 0.1f}, metal},
                {"Bolt", {0.07f, 0.04f, -0.18f}, {0.06f, 0.03f, 0.03f}, steel}};
    }
    if (weapon == "SR25") {
        const Color black(0.3f, 0.31f, 0.34f, 1);  // dark polymer, still visible on the dark backdrop
        return {{"Stock", {0, -0.01f, -0.5f}, {0.08f, 0.16f, 0.3f}, black},
                {"Body", {0, 0, -0.12f}, {0.09f, 0.14f, 0.46f}, black},
                {"Handguard", {0, 0.01f, 0.26f}, {0.08f, 0.09f, 0.32f}, metal},
                {"Barrel", {0, 0.02f, 0.58f}, {0.035f, 0.035f, 0.36f}, metal},
                {"Scope", {0, 0.12f, -0.06f}, {0.06f, 0.06f, 0.34f}, metal},
                {"Magazine", {0, -0.14f, -0.02f}, {0.06f, 0.16f, 0.1f}, black},
                {"Grip", {0, -0.12f, -0.24f}, {0.05f, 0.14f, 0.07f}, black}};
    }
    const Color tan(0.66f, 0.55f, 0.38f, 1);  // MK16
    // Also the fallback: a name that matches neither test above gets this shape, so a new rifle
    // needs its own branch before this point.
    return {{"Stock", {0, -0.02f, -0.46f}, {0.08f, 0.15f, 0.26f}, tan},
            {"Body", {0, 0, -0.12f}, {0.09f, 0.15f, 0.42f}, tan},
            {"Handguard", {0, 0.01f, 0.2f}, {0.085f, 0.1f, 0.26f}, tan},
            {"Barrel", {0, 0.02f, 0.45f}, {0.035f, 0.035f, 0.26f}, metal},
            {"Sight", {0, 0.11f, -0.1f}, {0.03f, 0.05f, 0.12f}, metal},
            {"Magazine", {0, -0.17f, -0.02f}, {0.06f, 0.2f, 0.1f}, metal},
            {"Grip", {0, -0.13f, -0.24f}, {0.05f, 0.14f, 0.07f}, tan}};
}

// Builds the model at the origin, where the scene's camera looks, in levels: the root turns, its
// child leans, and the part boxes hang under that child. The caller gets the root, so hiding that
// one object hides the whole rifle.
GameObject& rifleModel(App& app, const std::string& weapon) {
    auto& assets = ProceduralAssets::of(app);
    GameObject& root = app.createObject(weapon + " Model");
    // Broadside first (muzzle to the right), slightly tilted towards the camera, turning about
    // the vertical axis.
    root.transform().setPosition(Vector3(0, 0, 0));
    root.transform().setRotation(Quaternion::Euler(0, 90, 0));
    root.AddComponent<Rotator>().rotationSpeed = 25.0f;
    // The lean has an object of its own, so the root keeps a plain turn about the vertical for the
    // Rotator to work on.
    GameObject& tilt = app.createObject("Tilt", &root);
    tilt.transform().localRotation = Quaternion::Euler(-8, 0, 0);
    for (const Part& p : rifleParts(weapon)) {
        GameObject& g = app.createObject(p.name, &tilt);
        g.transform().localPosition = p.at;
        g.transform().localScale = p.size;
        // The material's name carries the weapon and the part, as in workshop:AWP:Stock. Stock and
        // Body occur in every rifle with different colours, so the part's name alone would not
        // tell them apart.
        g.AddComponent<MeshRenderer>(assets.cube(), assets.plain("workshop:" + weapon + ":" + p.name, p.color));
    }
    return root;
}

// Buttons show their colour through a white framed sprite (without one the skin's grey button
// picture would darken the tint).
Button& solid(Button& b) {
    // Only the sprite changes; the tint passed to button() is left on the image. The same button
    // is returned so that this call can wrap button() in one expression.
    if (Image* image = b.gameObject().GetComponent<Image>()) image->sprite = flatSprite(Color::white(), 128, 64);
    return b;
}

// A weapon-list button: the weapon's name large, its price small beneath it.
Button& listButton(App& app, GameObject& parent, const ShopWeapon& w, Vector2 at, bool owned) {
    Button& b = solid(button(app, "Pick" + w.name, &parent, at, {320, 120}, "", Theme::panelLight()));
    GameObject& g = b.gameObject();
    // The built-in caption is found by the button's own name plus " Label", so this string must
    // change together with the name given to button() above. It is hidden because the two texts
    // below take its place.
    if (Transform* label = g.transform().Find("Pick" + w.name + " Label")) label->gameObject().SetActive(false);
    text(app, "Name", &g, {0, 18}, {300, 56}, w.name, {40, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    text(app, "Price", &g, {0, -32}, {300, 36}, owned ? "OWNED" : std::to_string(w.price) + " tools",
         {24, owned ? Theme::good() : Theme::gold()});
    return b;
}

// The workshop's feedback: each BUY button reads OWNED (and takes no click) once its rifle is
// bought, and a BUY the weapon tools do not cover says so in the details panel.
class BuyFeedback : public Component {
public:
    Ref<BuyWeaponNew> shop;
    Ref<WeaponToolsCounter> tools;
    // The line for refusals inside the details panel, separate from the Message box that
    // ToolsAdReward uses.
    Ref<Text> message;
    // BUY captions by the rifle's index in ShopWeapons::all(). There is room for three, so a
    // longer catalogue needs a larger array.
    std::array<Ref<Text>, 3> labels;
    SoundPlayer sound;

    // Asks the store anew each frame instead of waiting for a purchase event, so a caption follows
    // the stored state however it came to change. One index stands for the same rifle in the
    // catalogue, in labels and in the shop's buyButtons.
    void Update() override {
        SecureStore& store = app().secureStore();
        const auto& weapons = ShopWeapons::all();
        for (std::size_t i = 0; i < weapons.size() && i < labels.size(); ++i) {
            const bool owned = store.GetString(keys::weapon(weapons[i].name)) == keys::Bought;
            if (Text* t = labels[i].get()) t->text = owned ? "OWNED" : "BUY";
            // This only switches buttons off; the button of a rifle not owned keeps whatever state
            // it has.
            if (BuyWeaponNew* b = shop.get())
                if (Button* button = b->buyButtons[i].get(); button && owned) button->interactable = false;
        }
    }
    // After a BUY: a refusal for want of tools is said, a purchase clears the message.
    void afterBuy() {
        BuyWeaponNew* b = shop.get();
        WeaponToolsCounter* m = tools.get();
        Text* t = message.get();
        if (!b || !m || !t) return;
        const int have = static_cast<int>(m->weaponTools);
        const int price = static_cast<int>(b->weaponPrice);
        // The bought state is tested before the balance, so a purchase that leaves too few tools
        // for a second one is not reported as a refusal.
        if (b->buy == keys::Bought) {
            t->text = "";
            if (sound) sound("Bought");
        } else if (!m->canBuy(price)) {
            // With a price of 500 and 320 tools the line ends "500 needed, you have 320." A BUY
            // that is neither bought nor short of tools enters no branch and leaves the last
            // message standing.
            t->text = "Not enough weapon tools: " + std::to_string(price) + " needed, you have " + std::to_string(have) + ".";
            if (sound) sound("Refused");
        }
    }
};

}  // namespace

void buildWorkshopScene(App& app) {
    GameObject& cam = app.createObject("WorkshopCamera");
    cam.setTag("MainCamera");
    // The 6 degree downward pitch set next aims at the models: over the 2.2 units to the origin
    // the view drops about 0.23, from 0.25 to roughly 0.02.
    cam.transform().setPosition(Vector3(0, 0.25f, -2.2f));
    cam.transform().setRotation(Quaternion::Euler(6, 0, 0));
    auto& camera = cam.AddComponent<Camera>();
    camera.backgroundColor = Theme::background();
    camera.fieldOfView = 50;
    GameObject& light = app.createObject("WorkshopLight");
    light.transform().setRotation(Quaternion::Euler(35, -40, 0));
    light.AddComponent<Light>(LightType::Directional).intensity = 1.2f;
    GameObject& fillLight = app.createObject("WorkshopFill");
    // Above, to the right and on the camera's side of the model, about 2.1 units from the origin
    // and so well inside the range of 5.
    fillLight.transform().setPosition(Vector3(1.2f, 0.8f, -1.5f));
    auto& point = fillLight.AddComponent<Light>(LightType::Point);
    point.range = 5;
    point.intensity = 0.6f;

    GameObject& root = canvas(app, "Canvas");
    // Anchored to both top corners, so it spans the canvas at any width; -65 is half the height of
    // 130, which puts its upper edge on the canvas's top.
    GameObject& bar = rect(app, "TopBar", &root, {0, 1}, {1, 1}, {0, -65}, {0, 130});
    background(bar, Theme::panel());
    Button& backButton = solid(button(app, "Back", &bar, {0, 0}, {200, 90}, "BACK", Theme::neutral()));
    auto& backRect = *backButton.gameObject().GetComponent<RectTransform>();
    // Moves the button from the bar's centre to its left edge. Its centre at 130 less half its
    // width of 200 leaves a margin of 30, the same as the tools box has on the right.
    backRect.anchorMin = backRect.anchorMax = Vector2(0, 0.5f);
    backRect.anchoredPosition = Vector2(130, 0);
    text(app, "Title", &bar, {0, 0}, {760, 90}, "WEAPON WORKSHOP", {50, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    GameObject& toolsBox = anchored(app, "ToolsBox", &bar, {1, 0.5f}, {-220, 0}, {380, 90});
    background(toolsBox, Theme::panelLight());
    text(app, "ToolsLabel", &toolsBox, {-80, 0}, {200, 70}, "TOOLS", {28, Theme::textDim()});
    Text& tools = text(app, "ToolsCount", &toolsBox, {90, 0}, {180, 70}, "0",
                       {38, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});

    // Weapon list on the left; the model turns in the middle; details on the right.
    GameObject& list = anchored(app, "WeaponList", &root, {0, 0.5f}, {240, 20}, {400, 560});
    background(list, Theme::panel());
    text(app, "ListTitle", &list, {0, 230}, {360, 70}, "RIFLES", {34, Theme::textDim(), TextAnchor::MiddleCenter, FontStyle::Bold});

    GameObject& details = anchored(app, "Details", &root, {1, 0.5f}, {-270, 20}, {480, 640});
    background(details, Theme::panel());
    Text& name = text(app, "WeaponName", &details, {0, 250}, {440, 70}, "Choose a rifle",
                      {44, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    text(app, "PriceLabel", &details, {0, 40}, {440, 40}, "PRICE", {26, Theme::textDim()});
    Text& price = text(app, "WeaponPrice", &details, {0, -10}, {440, 60}, "", {48, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    text(app, "PriceUnit", &details, {0, -60}, {440, 40}, "weapon tools", {24, Theme::textDim()});

    Button& watchButton =
        solid(button(app, "WatchAds", &root, {0, 0}, {620, 110}, "WATCH AD: +50-99 TOOLS", Theme::accent(), 34));
    auto& watchRect = *watchButton.gameObject().GetComponent<RectTransform>();
    // Fixed to the bottom edge, where it covers heights 35 to 145. The message box below starts at
    // 180, so the two do not overlap.
    watchRect.anchorMin = watchRect.anchorMax = Vector2(0.5f, 0);
    watchRect.anchoredPosition = Vector2(0, 90);
    GameObject& message = anchored(app, "Message", &root, {0.5f, 0}, {0, 230}, {820, 100});
    background(message, Color(0.05f, 0.06f, 0.08f, 0.92f));
    Text& messageText = caption(app, "MessageText", &message, "", {32, Theme::good(), TextAnchor::MiddleCenter, FontStyle::Bold});
    message.SetActive(false);

    auto& manager = root.AddComponent<WeaponToolsCounter>();
    manager.weaponToolsText = tools;
    auto& watch = root.AddComponent<ToolsAdReward>();
    watch.toolsCounter = manager;
    watch.back = message;
    watch.text = messageText;
    bind(watchButton, watch, [](ToolsAdReward& w) { w.watchAds(); });
    bind(backButton, manager, [](WeaponToolsCounter& m) { m.changeScene(); });

    // The shop and CanvasScript each hold a reference to the other, so both must exist before
    // either is linked.
    auto& shop = root.AddComponent<BuyWeaponNew>();
    auto& cs = root.AddComponent<CanvasScript>();
    cs.weaponText = name;
    cs.priceText = price;
    cs.bw = shop;
    shop.toolsCounter = manager;
    shop.cs = cs;

    auto& feedback = root.AddComponent<BuyFeedback>();
    // Must be set before the loop below, because each pick button's listener takes its own copy of
    // the player when it is bound.
    feedback.sound = screenSoundPlayer(app.createObject("WorkshopSounds", &root),
                                       {{"Pick", "ui/click"}, {"Bought", "ui/buy"}, {"Refused", "ui/error"}});
    feedback.shop = shop;
    feedback.tools = manager;
    feedback.message = text(app, "BuyMessage", &details, {0, -295}, {460, 56}, "", {24, Theme::text()});
    GameObject& owned = app.createObject("ShopWeapons");
    SecureStore& store = app.secureStore();
    const auto& weapons = ShopWeapons::all();
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        const ShopWeapon& w = weapons[i];
        // The purchase check reads the bought key by this object's name.
        GameObject& weapon = app.createObject(w.name, &owned);
        // Read once while building, for the flag and the list button; BuyFeedback keeps the BUY
        // captions up to date afterwards.
        const bool bought = store.GetString(keys::weapon(w.name)) == keys::Bought;
        weapon.AddComponent<WeaponBoughtFlag>().bought = bought;

        // The buttons are 120 high and 150 apart, at y 110, -40 and -190. The third ends at -250,
        // inside the list's lower edge at -280; a fourth would not fit.
        Button& pick = listButton(app, list, w, {0, 110 - 150.0f * static_cast<float>(i)}, bought);
        // Choosing a rifle leaves the one shown before: its purchase state is cleared (the weapon
        // view's back), so the next rifle is checked on its own and any number can be bought.
        bind(pick, cs, [n = w.name, view = Ref<BuyWeaponNew>(&shop), sound = feedback.sound](CanvasScript& c) {
            sound("Pick");
            if (BuyWeaponNew* b = view.get()) b->back();
            c.OnClickedButton(n);
        });
        cs.buttons.push_back(pick);

        // The captions share one place in the panel, as do the BUY buttons below, so no more than
        // one rifle's set should be active at a time.
        Text& about = text(app, w.name + " Caption", &details, {0, 150}, {420, 100}, w.description, {26, Theme::textDim()});
        Button& buy = solid(button(app, "Buy" + w.name, &details, {0, -200}, {400, 120}, "BUY", Theme::good(), 40));
        bind(buy, shop, [](BuyWeaponNew& b) { b.buyWeapon(); });
        // Bound after buyWeapon because afterBuy judges the shop's state as the purchase attempt
        // left it.
        bind(buy, feedback, [](BuyFeedback& f) { f.afterBuy(); });
        // A button without a child gives a null label, which BuyFeedback::Update skips.
        feedback.labels[i] = buy.gameObject().transform().childCount() > 0
                                 ? buy.gameObject().GetComponentInChildren<Text>(true)
                                 : nullptr;

        // These entries must share the catalogue's index: BuyFeedback pairs buyButtons[i] with the
        // i-th shop weapon when it disables owned ones.
        shop.weapons[i] = weapon;
        shop.buyButtons[i] = buy;
        shop.weaponModels[i] = rifleModel(app, w.name);
        shop.weaponTexts[i] = about.gameObject();
    }
}

}  // namespace bm::content
