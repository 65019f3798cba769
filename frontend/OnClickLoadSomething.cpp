/*
 * Acts on a click by reading one string as either a web address or a scene name.
 */
#include "frontend/OnClickLoadSomething.h"

#include "platform/core/App.h"
#include "platform/web/UrlOpener.h"

namespace bm {

void OnClickLoadSomething::OnClick() {
    switch (ResourceTypeToLoad) {
        case ResourceTypeOption::Web: UrlOpener::OpenURL(app(), ResourceToLoad); break;
        case ResourceTypeOption::Scene: app().LoadScene(ResourceToLoad); break;
    }
}

}  // namespace bm
