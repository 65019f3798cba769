/*
 * Gives a window's name as text, or "?" for an unlisted value.
 */
#include "frontend/CurrentWindow.h"

namespace bm {

const char* currentWindowName(CurrentWindow w) {
    switch (w) {
        case CurrentWindow::Main: return "Main";
        case CurrentWindow::Profile: return "Profile";
    }
    return "?";
}

}  // namespace bm
