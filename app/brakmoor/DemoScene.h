#pragma once
// A small scene that exercises the engine headless and prints what happens in it: a spinning
// beacon, a routine on a timer, a delayed destruction and a scene change. It is what
// `brakmoor play` runs until the game's own scenes are registered.
#include <iosfwd>

namespace bm {
class App;

void registerDemoScenes(App& app, std::ostream& out);
}
