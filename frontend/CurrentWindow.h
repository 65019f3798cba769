#pragma once
// Which immediate-mode window the main menu draws.
namespace bm {

enum class CurrentWindow : int {
    Main = 0,     // no window drawn
    Profile = 1,  // the server-region window
};

const char* currentWindowName(CurrentWindow w);

}  // namespace bm
