#pragma once
// Ogg Vorbis files as clips (decoded whole into memory through stb_vorbis). Files are outside
// input: anything that is not a mono or stereo Vorbis stream, or that would decode to more than
// `maxSeconds`, is refused with the reason.
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"

namespace bm {

std::shared_ptr<const AudioClip> decodeOggClip(std::string name, std::span<const unsigned char> bytes,
                                               float maxSeconds = 600.0f, std::string* error = nullptr);
std::shared_ptr<const AudioClip> loadOggClip(const std::filesystem::path& path, float maxSeconds = 600.0f,
                                             std::string* error = nullptr);

}  // namespace bm
