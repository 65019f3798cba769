/*
 * Sets the shared menu offsets; 0.05 of a 1280-pixel width is 64 pixels.
 */
#include "frontend/MenuConstants.h"

namespace bm {

const Vector2 MenuConstants::OFFSET{0.05f, 0.3f};
const float MenuConstants::OPTION_MENU_OFFSET = 0.425f;

}  // namespace bm
