#pragma once
// The sounds of the screens and the loops of the scenes, from the generated sound set
// (ProceduralAssets::sound) and through the game's channel groups, so the options' master,
// effects and music volumes govern them: button and panel sounds and map ambience play on SFX,
// the menu music on MUSIC.
#include <functional>
#include <map>
#include <string>

#include "frontend/ChannelGroup.h"

namespace bm {
class App;
class AudioSource;
class GameObject;
}

namespace bm::content {

// Loops the sound of `event` on a new object `name` at `volume` on `group`; null when the
// content has no such sound.
AudioSource* playLoop(App& app, const std::string& name, const std::string& event, ChannelGroup group, float volume);

// A player of a screen's sounds by the names its code uses ("ButtonSound", "Info", "Roll", ...),
// each mapped to a generated sound ("ui/click", ...) and played over whatever else sounds, from an
// audio source on `holder`. A name not in `events` plays nothing; with a `warnAs` it is logged as
// `warnAs` + ": no sound named " + the name.
using SoundPlayer = std::function<void(const std::string&)>;
SoundPlayer screenSoundPlayer(GameObject& holder, const std::map<std::string, std::string>& events, const std::string& warnAs = "");

}  // namespace bm::content
