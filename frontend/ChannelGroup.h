#pragma once
// The sound channels whose volumes the plain store keeps (AudioManager::ChannelGroup).
namespace bm {

enum class ChannelGroup : int { MASTER = 0, SFX = 1, DIALOG = 2, MUSIC = 3 };

// "MASTER", "SFX", "DIALOG" or "MUSIC": the part of the store key after the prefix.
const char* channelGroupName(ChannelGroup cg);

}  // namespace bm
