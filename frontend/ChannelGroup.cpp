/*
 * Maps each channel to its store key name.
 */
#include "frontend/ChannelGroup.h"

namespace bm {

const char* channelGroupName(ChannelGroup cg) {
    switch (cg) {
        case ChannelGroup::MASTER: return "MASTER";
        case ChannelGroup::SFX: return "SFX";
        case ChannelGroup::DIALOG: return "DIALOG";
        case ChannelGroup::MUSIC: return "MUSIC";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "MASTER";
}

}  // namespace bm
