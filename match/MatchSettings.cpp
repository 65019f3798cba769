/*
 * Returns the App's own settings by reference, so later readers see changes.
 */
#include "match/MatchSettings.h"

#include "platform/core/App.h"

namespace bm {

MatchSettings& matchSettings(App& app) { return app.state<MatchSettings>(); }

}  // namespace bm
