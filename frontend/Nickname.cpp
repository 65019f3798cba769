/*
 * Loads, creates and saves the player's name. Start fills nicknametext and the input field from
 * the store, giving a new player a name at once; SaveThis later replaces both from the field.
 * nicknametext holds the last accepted name, which is what a refused entry falls back to.
 */
#include "frontend/Nickname.h"

#include "platform/core/App.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/CheatDetector.h"
#include "platform/store/SecureStore.h"

namespace bm {

void Nickname::Start() {
    App& a = app();
    cheat.bind(a.cheatDetector());
    tamper_.push_back(a.secureStore().subscribeAlteration([this](const std::string&) { cheat = true; }));
    tamper_.push_back(a.cheatDetector().subscribe([this](const std::string&) { cheat = true; }));

    SecureStore& store = a.secureStore();
    nicknametext = store.GetString(kNameKey);
    if (InputField* field = nick.get()) field->setText(nicknametext);
    // The generated name is stored immediately, so it stays the same on the next start.
    if (!store.HasKey(kNameKey)) {
        nicknametext = "Player " + std::to_string(a.random().RangeInt(111, 998));
        store.SetString(kNameKey, nicknametext);
        if (InputField* field = nick.get()) field->setText(nicknametext);
    }
}

void Nickname::SaveThis() {
    InputField* field = nick.get();
    // Without an input field, the current name is simply saved again.
    std::string name = field ? field->text() : nicknametext;
    const auto first = name.find_first_not_of(" \t");
    // For "  Bob " the first kept index is 2 and the last is 4, giving substr(2, 3), "Bob". A text
    // of only blanks has no first index and becomes empty.
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    if (name.empty()) {
        if (Text* t = message.get()) t->text = kEmptyName;
        if (field) field->setText(nicknametext);
        return;
    }
    nicknametext = name;
    if (field) field->setText(nicknametext);
    app().secureStore().SetString(kNameKey, nicknametext);
    if (Text* t = message.get()) t->text = kSaved;
}

}  // namespace bm
