#pragma once
// The player's display name "PlayerName" (tamper-resistant store), shown in an input field; a new
// player gets "Player " and a number from 111 to 998. The lobby uses the same name in rooms. Saving
// trims spaces at both ends; a name left empty is refused with a message and the stored one kept.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/store/SecureValue.h"

namespace bm {

class InputField;
class Text;

class Nickname : public Component {
public:
    static constexpr const char* kNameKey = "PlayerName";

    SecureBool cheat;
    Ref<InputField> nick;
    Ref<Text> message;  // where saving reports what it did, if the screen has one
    std::string nicknametext;

    static constexpr const char* kEmptyName = "Enter a name first";
    static constexpr const char* kSaved = "Name saved";

    Nickname() = default;
    Nickname(const Nickname& other)
        : Component(other), cheat(other.cheat), nick(other.nick), message(other.message), nicknametext(other.nicknametext) {}

    void Start() override;
    void SaveThis();

private:
    std::vector<Subscription> tamper_;
};

}  // namespace bm
