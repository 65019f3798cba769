#pragma once
// A small scene that exercises the engine and prints what happens in it: a spinning beacon, a
// routine on a timer, a delayed destruction and a scene change; with a window it also shows a
// camera's view of a few lit boxes and a GUI label. It is what `brakmoor play` runs until the
// game's own scenes are registered.
#include <iosfwd>

namespace bm {
class App;

void registerDemoScenes(App& app, std::ostream& out);
}
