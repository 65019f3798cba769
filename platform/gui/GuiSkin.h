#pragma once
// A set of styles for every control kind plus named custom styles. Components keep their skins as
// shared pointers (scene data) and assign one to Gui::skin for their GUI pass.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gui/GuiStyle.h"

namespace bm {

class Font;

class GuiSkin {
public:
    GuiSkin();  // the default look (see makeDefault)

    std::shared_ptr<Font> font;  // null: the GUI's default font
    int defaultFontSize = 13;

    GuiStyle box{"box"};
    GuiStyle label{"label"};
    GuiStyle button{"button"};
    GuiStyle textField{"textfield"};
    GuiStyle window{"window"};
    GuiStyle horizontalSlider{"horizontalslider"};
    GuiStyle horizontalSliderThumb{"horizontalsliderthumb"};
    GuiStyle horizontalScrollbar{"horizontalscrollbar"};
    GuiStyle horizontalScrollbarThumb{"horizontalscrollbarthumb"};
    GuiStyle verticalScrollbar{"verticalscrollbar"};
    GuiStyle verticalScrollbarThumb{"verticalscrollbarthumb"};
    GuiStyle scrollView{"scrollview"};
    std::vector<GuiStyle> customStyles;

    // A style by name, case-insensitively ("Label", "box", a custom style); null when none matches.
    GuiStyle* FindStyle(std::string_view name);
    const GuiStyle* FindStyle(std::string_view name) const;

    // The built-in look: grey boxes and buttons with white text, margins of 4, the paddings below.
    static GuiSkin makeDefault();

private:
    void applyDefaults();
    std::vector<GuiStyle*> builtIns();
};

}  // namespace bm
