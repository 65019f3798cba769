#include "content/scenes/OptionScreens.h"

#include <algorithm>

#include "content/MapDefinition.h"
#include "content/ProceduralAssets.h"
#include "content/ui/Widgets.h"
#include "frontend/AudioState.h"
#include "frontend/ChangeGUISkin.h"
#include "frontend/ControlsState.h"
#include "frontend/CreditState.h"
#include "frontend/FontEx.h"
#include "frontend/GraphicsState.h"
#include "frontend/InputState.h"
#include "frontend/OptionState.h"
#include "frontend/StageSelect.h"
#include "platform/gui/Font.h"
#include "platform/gui/GuiSkin.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Texture.h"

namespace bm::content {

namespace {

using ui::Theme;

// A rounded-looking panel picture: a fill with a lighter top edge and a darker frame, so the
// nine-slice border keeps crisp edges at any size.
std::shared_ptr<Texture> framedTexture(Color fill, Color edge) {
    constexpr int kSize = 16;
    Bitmap b(kSize, kSize, Color32(fill));
    for (int i = 0; i < kSize; ++i) {
        b.set(i, 0, Color32(edge));
        b.set(i, kSize - 1, Color32(edge));
        b.set(0, i, Color32(edge));
        b.set(kSize - 1, i, Color32(edge));
        b.set(i, 1, Color32(Color::Lerp(fill, Color::white(), 0.12f)));
    }
    return Texture::create(std::move(b));
}

// The menu backdrop: a dark vertical gradient with faint diagonal stripes.
std::shared_ptr<Texture> backdropTexture() {
    constexpr int kW = 64, kH = 64;
    Bitmap b(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float t = static_cast<float>(y) / (kH - 1);
            Color c = Color::Lerp(Color(0.10f, 0.12f, 0.18f, 1), Theme::background(), t);
            if (((x + y) / 4) % 4 == 0) c = Color::Lerp(c, Color::white(), 0.03f);
            b.set(x, y, Color32(c));
        }
    return Texture::create(std::move(b));
}

// A picture clear above and below a centred band: the slider's rectangle is tall, so its track
// and thumb are drawn as a band across its middle.
std::shared_ptr<Texture> bandTexture(Color fill, Color edge, int bandRows) {
    constexpr int kW = 32, kH = 64;
    Bitmap b(kW, kH, Color32(Color::clear()));
    const int top = (kH - bandRows) / 2;
    for (int y = top; y < top + bandRows; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool frame = y == top || y == top + bandRows - 1 || x == 0 || x == kW - 1;
            b.set(x, y, Color32(frame ? edge : fill));
        }
    return Texture::create(std::move(b));
}

TextureRef made(App& app, const std::string& key, Color fill, Color edge) {
    return ProceduralAssets::of(app).guiTexture(key, [fill, edge] { return framedTexture(fill, edge); });
}

// The menu screens' skin: dark panels with centred titles, orange buttons, light text. Font sizes
// follow the screen height, as the screens' rectangles do.
std::shared_ptr<GuiSkin> menuSkin(App& app) {
    auto skin = std::make_shared<GuiSkin>(GuiSkin::makeDefault());
    const float h = static_cast<float>(std::max(1, app.screen().height));
    const int body = std::max(12, static_cast<int>(h * 0.03f));
    const int title = std::max(14, static_cast<int>(h * 0.042f));
    skin->defaultFontSize = body;

    const RectOffset frame{4, 4, 4, 4};
    skin->box.normal.background = made(app, "menu:box", Theme::panel(), Color(0.05f, 0.06f, 0.09f, 1));
    skin->box.normal.textColor = Theme::text();
    skin->box.border = frame;
    skin->box.padding = RectOffset{12, 12, 14, 12};
    skin->box.alignment = TextAnchor::UpperCenter;
    skin->box.fontSize = title;
    skin->box.fontStyle = FontStyle::Bold;

    skin->button.normal.background = made(app, "menu:button", Theme::accent(), Theme::accentDark());
    skin->button.hover.background = made(app, "menu:button:hover", Color(1.0f, 0.72f, 0.25f, 1), Theme::accentDark());
    skin->button.active.background = made(app, "menu:button:active", Theme::accentPressed(), Theme::accentDark());
    skin->button.focused.background = skin->button.normal.background;
    for (GuiStyleState* s : {&skin->button.normal, &skin->button.hover, &skin->button.active, &skin->button.focused})
        s->textColor = Theme::textOn(Theme::accent());
    skin->button.border = frame;
    skin->button.alignment = TextAnchor::MiddleCenter;
    skin->button.fontSize = body;
    skin->button.fontStyle = FontStyle::Bold;

    skin->label.normal.textColor = Theme::text();
    skin->label.fontSize = body;
    skin->label.wordWrap = true;

    auto& assets = ProceduralAssets::of(app);
    const Color dark(0.05f, 0.06f, 0.09f, 1);
    skin->horizontalSlider.normal.background =
        assets.guiTexture("menu:slider", [dark] { return bandTexture(Theme::panelLight(), dark, 8); });
    skin->horizontalSlider.hover.background = skin->horizontalSlider.normal.background;
    skin->horizontalSlider.active.background = skin->horizontalSlider.normal.background;
    skin->horizontalSlider.border = RectOffset{};
    skin->horizontalSliderThumb.normal.background =
        assets.guiTexture("menu:thumb", [] { return bandTexture(Theme::accent(), Theme::accentDark(), 24); });
    skin->horizontalSliderThumb.hover.background =
        assets.guiTexture("menu:thumb:hover", [] { return bandTexture(Color(1.0f, 0.72f, 0.25f, 1), Theme::accentDark(), 24); });
    skin->horizontalSliderThumb.active.background = skin->horizontalSliderThumb.hover.background;
    skin->horizontalSliderThumb.border = RectOffset{};
    skin->horizontalSliderThumb.fixedWidth = std::max(16.0f, h * 0.03f);
    return skin;
}

// Regular text everywhere on narrow screens; from 1280 pixels on, bold titles and buttons.
std::vector<FontEx> fontSets() {
    auto regular = Font::load(Font::kDefaultPath);
    auto bold = Font::load(Font::kDefaultBoldPath);
    if (!regular) regular = Font::approximate();
    if (!bold) bold = regular;
    std::vector<FontEx> sets(2);
    sets[0].font = sets[0].boxFont = sets[0].labelFont = sets[0].buttonFont = regular;
    sets[0].width = 0;
    sets[1].font = sets[1].labelFont = regular;
    sets[1].boxFont = sets[1].buttonFont = bold;
    sets[1].width = 1280;
    return sets;
}

// The stage buttons open build index n for level n (the documented rule): level 1 is the lobby,
// where every match starts, and the levels after it are the map scenes at their build indices,
// so the last level is the highest map index. Levels above "XX_MAXX_LEVEL" (1 unless something
// raises it) are drawn locked.
int stageCount() {
    int highest = 1;
    for (const MapDefinition& m : builtInMaps()) highest = std::max(highest, m.buildIndex);
    return highest;
}

}  // namespace

OptionScreens buildOptionScreens(App& app, GameObject& mainMenu) {
    auto skin = menuSkin(app);
    const TextureRef backdrop = ProceduralAssets::of(app).guiTexture("menu:backdrop", backdropTexture);

    // Runs once at the first GUI pass of the scene, then removes itself.
    GameObject& fonts = app.createObject("MenuFonts");
    auto& change = fonts.AddComponent<ChangeGUISkin>();
    change.guiSkin0 = skin;
    change.fonts = fontSets();

    OptionScreens out;
    GameObject& options = app.createObject("OptionScreen");
    options.SetActive(false);
    auto& option = options.AddComponent<OptionState>();
    option.backTexture = backdrop;
    option.guiSkin0 = skin;
    option.mainMenuGO = mainMenu;
    GameObject& graphics = app.createObject("GraphicsScreen", &options);
    auto& g = graphics.AddComponent<GraphicsState>();
    g.increaseQualitySTR = "Higher";
    g.decreaseQualitySTR = "Lower";
    GameObject& audio = app.createObject("AudioScreen", &options);
    audio.AddComponent<AudioState>();
    GameObject& input = app.createObject("InputScreen", &options);
    // Under the desktop settings, the mouse's fixed buttons and the wheel; the keys have their own page.
    input.AddComponent<InputState>().controls = {"Left mouse button: fire", "Right mouse button: aim",
                                                 "Mouse wheel: next / last gun", "Keys: see Controls"};
    GameObject& controls = app.createObject("ControlsScreen", &options);
    controls.AddComponent<ControlsState>();
    option.graphicsGO = graphics;
    option.audioGO = audio;
    option.inputGO = input;
    option.controlsGO = controls;
    out.options = &options;

    GameObject& creditsObject = app.createObject("CreditScreen");
    creditsObject.SetActive(false);
    auto& credits = creditsObject.AddComponent<CreditState>();
    credits.mainMenuGO = mainMenu;
    credits.backgroundTexture = backdrop;
    credits.guiSkin0 = skin;
    credits.fadeTime = 2.5f;
    credits.jobs = {"Developer", "Game Design", "Art and Sound", "Special Thanks"};
    credits.workers = {"Quellstone", "Quellstone Studio", "Made in code", "Every player"};
    out.credits = &creditsObject;

    GameObject& stagesObject = app.createObject("StageSelectScreen");
    stagesObject.SetActive(false);
    auto& stages = stagesObject.AddComponent<StageSelect>();
    stages.mainMenuGO = mainMenu;
    stages.backgroundTexture = backdrop;
    stages.guiSkin0 = skin;
    stages.maxLevels = stageCount();
    // A small gap between buttons; four columns still end inside the screen's box.
    stages.buttonSpaceOffset = Vector2(0.01f, 0.01f);
    out.stageSelect = &stagesObject;
    return out;
}

}  // namespace bm::content
