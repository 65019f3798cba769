/*
 * Builds the inventory panel in code and wires it to the two components that run it. The visible
 * parts and the templates are made first, then CaseScreen goes on the canvas root and Inventory on
 * the panel, each pointed at the objects it works with, and the buttons are bound last because
 * their handlers need both components. Inventory also gets a pointer to the CaseScreen. No slots
 * are put in the grid here; Inventory receives the templates for them.
 */
#include "content/scenes/InventoryPanel.h"

#include <string>

#include "content/templates/CaseTemplates.h"
#include "content/templates/SkinArt.h"
#include "content/ui/EquippedMark.h"
#include "content/ui/Widgets.h"
#include "platform/gui/ui/GridLayoutGroup.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/ScrollRect.h"
#include "profile/CaseScreen.h"
#include "profile/MoneyAdOffer.h"
#include "profile/Inventory.h"

namespace bm::content {

namespace {

using ui::Theme;

constexpr float kHeader = 110.0f;
constexpr Vector2 kFilterButton{170.0f, 80.0f};
constexpr float kFilterGap = 12.0f;

}  // namespace

InventoryPanel buildInventoryPanel(App& app, GameObject& canvasRoot, GameObject& parent) {
    InventoryPanel out;
    GameObject& panel = ui::fill(app, "InventoryPanel", &parent);
    ui::background(panel, Theme::background());
    auto sounds = caseSoundPlayer(app.createObject("InventorySounds", &panel));

    GameObject& templates = app.createObject("InventoryTemplates", &panel);
    // The inactive parent keeps both templates inactive in the hierarchy, so they serve only as
    // prefabs for the Inventory below.
    templates.SetActive(false);
    GameObject& slot = makeSlotTemplate(app, templates);
    GameObject& item = makeItemTemplate(app, templates);
    // Marked on the template, before Inventory gets it, so the mark need not be added item by
    // item.
    ui::addEquippedMark(app, item);  // the worn skin's item says so

    // The header: the rarity filter (all, then tier 0 to 4) and the money offer.
    GameObject& header = ui::rect(app, "InventoryHeader", &panel, {0, 1}, {1, 1}, {0, -kHeader / 2}, {0, kHeader});
    ui::background(header, Theme::panel());
    std::vector<std::pair<Button*, int>> filters;
    for (int level = -1; level < Case::kTiers; ++level) {
        // The centre, measured from the header's left edge: ALL (level -1) is at 30 + 85 = 115,
        // tier 0 at 115 + 182 = 297, and each further tier another 182 to the right.
        const float x = 30 + kFilterButton.x / 2 + static_cast<float>(level + 1) * (kFilterButton.x + kFilterGap);
        const Color colour = level < 0 ? Theme::neutral() : tierColor(level);
        const std::string label = level < 0 ? "ALL" : tierName(level);
        Button& b = caseButton(app, "Filter" + label, header, {x, 0}, kFilterButton, label, colour, 30, {0, 0.5f});
        filters.emplace_back(&b, level);
    }
    Button& offerButton =
        caseButton(app, "FreeMoney", header, {-210, 0}, {360, 84}, "FREE 0.20 $", Theme::good(), 34, {1, 0.5f});

    // The grid of slots in a vertical scroll view below the header.
    GameObject& view = ui::rect(app, "InventoryView", &panel, {0, 0}, {1, 1}, {0, -kHeader / 2}, {-40, -kHeader - 30});
    // The view above is 140 shorter than the panel and moved down by 55, which leaves 15 free
    // below the header and 15 at the bottom. The grid hangs from the view's top edge with no
    // height of its own.
    GameObject& grid = ui::rect(app, "InventorySlots", &view, {0, 1}, {1, 1}, {0, 0}, {-20, 0});
    auto& layout = grid.AddComponent<GridLayoutGroup>();
    layout.cellSize = kSlotSize;
    layout.spacing = {14, 14};
    layout.padding = RectOffset(6, 6, 10, 10);
    // Gives the grid its height from its content; without it the zero height set above would leave
    // the scroll view nothing to scroll.
    layout.fitContentHeight = true;
    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.content = grid.GetComponent<RectTransform>();
    scroll.horizontal = false;

    // A dragged item is drawn above the grid.
    GameObject& dragLayer = ui::fill(app, "DragLayer", &panel);

    // The sell panel of one owned item.
    GameObject& sellLayer = modalLayer(app, "SellPanel", panel);
    GameObject& sellBox = ui::titledPanel(app, "SellBox", &sellLayer, {0, 0}, {1000, 800}, "YOUR ITEM", boxColor());
    // Name, picture and price start empty and are handed to the CaseScreen below.
    Text& sellName = ui::text(app, "SellName", &sellBox, {0, 250}, {900, 70}, "",
                              {48, Theme::text(), TextAnchor::MiddleCenter, FontStyle::Bold});
    Image& sellImage = ui::picture(app, "SellImage", &sellBox, {0, 40}, {510, 340}, Sprite());
    Text& sellPrice = ui::text(app, "SellPrice", &sellBox, {0, -170}, {500, 64}, "",
                               {46, Theme::gold(), TextAnchor::MiddleCenter, FontStyle::Bold});
    Button& sell = caseButton(app, "Sell", sellBox, {-300, -300}, {270, 110}, "SELL", Theme::bad(), 42);
    Button& use = caseButton(app, "Use", sellBox, {0, -300}, {270, 110}, "USE", Theme::good(), 42);
    Button& close = caseButton(app, "CloseSell", sellBox, {300, -300}, {270, 110}, "CLOSE", Theme::neutral(), 38);

    addMoneyOffer(app, panel, panel, offerButton, sounds);

    // The case screen sits on the canvas named "Canvas", where the items find it.
    CaseScreen& cs = canvasRoot.AddComponent<CaseScreen>();
    cs.casesList = caseCatalogue();
    cs.sellPanel = &sellLayer;
    cs.nameSell = &sellName;
    cs.spriteSell = &sellImage;
    cs.priceSell = &sellPrice;
    cs.playSound = sounds;

    Inventory& inv = panel.AddComponent<Inventory>();
    // The field called canvas gets the drag layer, not canvasRoot, so that dragged items are drawn
    // over the grid.
    inv.canvas = &dragLayer;
    inv.inventorySlots = &grid;
    inv.slotPrefab = &slot;
    inv.itemPrefab = &item;
    inv.caseScreen = &cs;

    // Each handler holds its own copy of the level, since filters ends with this function. ALL
    // passes -1.
    for (auto [button, level] : filters) ui::bind(*button, inv, [level = level](Inventory& i) { i.SortItems(level); });
    ui::bind(sell, cs, [](CaseScreen& c) { c.SellThisItem(); });
    ui::bind(use, cs, [](CaseScreen& c) { c.UseSkin(); });
    // A Ref checked at the press, so the handler does nothing if the layer no longer exists.
    Ref<GameObject> sellRef(sellLayer);
    ui::bind(close, cs, [sellRef](CaseScreen&) {
        if (GameObject* p = sellRef.get()) p->SetActive(false);
    });

    out.panel = &panel;
    out.inventory = &inv;
    out.cases = &cs;
    return out;
}

}  // namespace bm::content
