/*
 * Holds a field's text and focus state, raising events only for edits that arrive through
 * applyEdit.
 */
#include "platform/gui/ui/InputField.h"

#include "platform/core/GameObject.h"
#include "platform/input/Utf8.h"

namespace bm {

void InputField::setText(std::string t) {
    if (characterLimit > 0) t = utf8::prefix(t, static_cast<std::size_t>(characterLimit));
    text_ = std::move(t);
}

std::string InputField::controlName() const {
    return "ui.input#" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void InputField::applyEdit(std::string edited, bool focused, bool returnPressed) {
    // Cutting before the comparison means typing beyond the limit raises no change event.
    if (characterLimit > 0) edited = utf8::prefix(edited, static_cast<std::size_t>(characterLimit));
    if (edited != text_) {
        text_ = std::move(edited);
        onValueChanged.Invoke(text_);
    }
    // The old focus is read before it is overwritten, so losing focus is noticed once.
    bool wasFocused = focused_;
    focused_ = focused;
    if ((wasFocused && !focused) || (focused && returnPressed)) onEndEdit.Invoke(text_);
}

}  // namespace bm
