/*
 * Creates one empty texture list per skin table weapon; list() returns a pointer into that
 * storage.
 */
#include "profile/SkinGameData.h"

#include "profile/SkinTable.h"

namespace bm {

SkinGameData::SkinGameData() : lists(SkinTable::weapons().size()) {}

SkinGameData::Textures* SkinGameData::list(std::size_t index) { return index < lists.size() ? &lists[index] : nullptr; }

}  // namespace bm
