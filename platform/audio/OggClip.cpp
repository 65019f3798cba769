/*
 * Decodes Ogg Vorbis bytes into a clip chunk by chunk through stb_vorbis, refusing input outside
 * its size, format and duration limits. Refusals share one helper that fills the optional error
 * text and returns null, and each return after the decoder has opened closes it first. The file
 * loader reads the bytes and passes them on.
 */
#include "platform/audio/OggClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <fstream>
#include <vector>

namespace bm {

std::shared_ptr<const AudioClip> decodeOggClip(std::string name, std::span<const unsigned char> bytes, float maxSeconds,
                                               std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<const AudioClip> {
        if (error) *error = name + ": " + why;
        return nullptr;
    };
    // The upper limit also keeps the size within the int that stb_vorbis takes.
    if (bytes.empty() || bytes.size() > 64u * 1024u * 1024u) return fail("is empty or larger than 64 MiB");
    int code = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
    if (!v) return fail("is not an Ogg Vorbis stream (error " + std::to_string(code) + ")");
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < 8000 || info.sample_rate > 192000) {
        stb_vorbis_close(v);
        return fail("has " + std::to_string(info.channels) + " channels at " + std::to_string(info.sample_rate) + " Hz");
    }
    // Counted per channel: 600 s at 44100 Hz allows 26460000 frames.
    const auto maxFrames = static_cast<std::size_t>(static_cast<double>(maxSeconds) * info.sample_rate);
    std::vector<float> samples;
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    for (;;) {
        // The size passed in counts floats, but the result counts frames per channel: a stereo
        // chunk of 8192 floats holds at most 4096 frames. Zero means the stream has ended.
        const int frames = stb_vorbis_get_samples_float_interleaved(v, info.channels, chunk.data(), static_cast<int>(chunk.size()));
        if (frames <= 0) break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + frames * info.channels);
        // Tested after each chunk, so a small file that decodes to a very long sound is stopped
        // within 4096 frames of the limit.
        if (samples.size() / static_cast<std::size_t>(info.channels) > maxFrames) {
            stb_vorbis_close(v);
            return fail("is longer than " + std::to_string(static_cast<int>(maxSeconds)) + " s");
        }
    }
    stb_vorbis_close(v);
    auto clip = AudioClip::Create(std::move(name), std::move(samples), info.channels, static_cast<int>(info.sample_rate));
    if (!clip) return fail("has no samples");
    return clip;
}

std::shared_ptr<const AudioClip> loadOggClip(const std::filesystem::path& path, float maxSeconds, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path.string() + ": cannot be read";
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The clip takes the file's stem as its name: sounds/step.ogg becomes "step".
    return decodeOggClip(path.stem().string(), bytes, maxSeconds, error);
}

}  // namespace bm
