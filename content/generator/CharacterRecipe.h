#pragma once
// The recipe of the player character: a low-poly soldier on a skeleton of 17 bones (hips, spine,
// chest, neck, head, and per side shoulder, elbow, hand, hip joint, knee and foot), skinned
// smoothly across the joints. The body comes in three parts that share the skeleton, one per
// material: the uniform (torso, arms and helmet, in the team's colour), the skin (face, neck and
// hands) and the gear (trousers, boots and belt). Model space: y up, z forward, the feet on y = 0.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/SkinnedMesh.h"

namespace bm::art {

struct CharacterPart {
    std::string name;  // "Uniform", "Skin", "Gear"
    std::shared_ptr<const SkinData> skin;
};

// The skeleton's bone names in order (parents first), each bone's parent and its place at bind
// time are in every part's SkinData; this is the same for all parts.
std::vector<CharacterPart> makeCharacter();

// The path of a bone below the model object ("Hips/Spine/Chest/ShoulderR").
std::string bonePath(const SkinData& skin, std::size_t bone);
// The bone's index by name; -1 when there is none.
int boneIndex(const SkinData& skin, const std::string& name);

}  // namespace bm::art
