#pragma once
// What a clip state does when its time runs past the clip's length.
namespace bm {

enum class WrapMode {
    Default,       // use the clip's own mode (a clip's Default means Once)
    Once,          // stop at the end and rewind to 0
    Loop,          // start again from 0
    PingPong,      // run backwards to 0, then forwards again
    ClampForever,  // hold the last frame and keep playing
};

}  // namespace bm
