#pragma once
// The case-opening scene (build index 28, "CaseOpening"): the case screen (CaseScreen) with the
// shipped catalogue. The case list shows one card per case (picture, name, keys, OPEN); opening
// covers the screen with the roll view (the strip of 50 tiles that the strip mover scrolls under
// the fixed line checker, and CANCEL); the drop panel shows the item that stopped under the line
// with KEEP and DISCARD; a press without a key shows the no-key message. The top bar leads back to
// the menu (build index 0) and shows the money; the bottom bar opens the achievements list and the
// offer of money for a rewarded advertisement, which the advertisement hub of the menu (found by
// type) shows and pays.
#include "content/Content.h"
#include "platform/core/App.h"

namespace bm::content {

inline constexpr const char* kCaseOpeningSceneName = "CaseOpening";

void buildCaseScene(App& app);

}  // namespace bm::content
