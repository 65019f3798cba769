#include "content/templates/ImpactMark.h"

#include "platform/core/App.h"

namespace bm::content {

void ImpactMark::Start() { app().Destroy(gameObject(), lifetime); }

}  // namespace bm::content
