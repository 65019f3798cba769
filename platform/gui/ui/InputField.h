#pragma once
// A one-line text entry. A press inside it gives it the keyboard focus (a press elsewhere takes it
// away); while focused, typed characters are appended up to characterLimit code points (0: no
// limit) and Backspace removes the last one. onValueChanged runs for every change, onEndEdit when
// the focus leaves or Return is pressed.
#include <string>

#include "platform/core/Component.h"
#include "platform/gui/ui/UiEvent.h"
#include "platform/math/Color.h"

namespace bm {

class InputField : public Component {
public:
    int characterLimit = 0;
    bool interactable = true;
    int fontSize = 14;
    Color textColor{0.9f, 0.9f, 0.9f, 1.0f};
    std::string placeholder;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the character limit; does not run onValueChanged (as setting it from code does not).
    void setText(std::string t);
    bool isFocused() const { return focused_; }
    void ActivateInputField() { wantFocus_ = 1; }
    void DeactivateInputField() { wantFocus_ = -1; }

    // The name under which the GUI knows the field's control.
    std::string controlName() const;

    // Used by the canvas while it draws the field.
    int takeFocusRequest() {
        int r = wantFocus_;
        wantFocus_ = 0;
        return r;
    }
    void applyEdit(std::string edited, bool focused, bool returnPressed);

private:
    std::string text_;
    bool focused_ = false;
    int wantFocus_ = 0;
};

}  // namespace bm
