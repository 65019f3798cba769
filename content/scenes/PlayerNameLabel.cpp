/*
 * Copies the nickname into the label late in the frame, writing the text only when the two differ.
 */
#include "content/scenes/PlayerNameLabel.h"

#include "frontend/Nickname.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/Text.h"

namespace bm::content {

void PlayerNameLabel::LateUpdate() {
    Nickname* n = source.get();
    Text* t = label.get();
    if (n && t && t->text != n->nicknametext) t->text = n->nicknametext;
}

}  // namespace bm::content
