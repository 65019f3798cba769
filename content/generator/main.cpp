// brakmoor-art: writes every model, texture and sound the game ships, from the recipes in code.
//
//   brakmoor-art --out DIR [--cache DIR] [--weapons FILE] [--texture-size N] [--jobs N]
//
// DIR receives models/*.gltf, textures/*.png and sounds/**/*.ogg; files whose bytes do not change
// are left untouched. The cache keeps encoded sounds by a digest of their samples, so a second
// build tree (or a clean rebuild) encodes nothing that an earlier run already encoded.
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "content/generator/ArtFiles.h"
#include "content/generator/ArtRecipes.h"
#include "content/generator/SoundRecipes.h"
#include "content/generator/Synth.h"

namespace fs = std::filesystem;
using namespace bm;
using namespace bm::art;

namespace {

constexpr float kVorbisQuality = 0.4f;
// Bump when the encoder settings change, so cached sounds of the old settings are not reused.
constexpr const char* kCacheSalt = "vorbis-q0.4-mono-v1";

// Returns the exit code for a bad command line, 2, so that main can return the call itself; a
// failure during the work exits with 1.
int usage(const char* why) {
    std::fprintf(stderr, "brakmoor-art: %s\nusage: brakmoor-art --out DIR [--cache DIR] [--weapons FILE] [--texture-size N] [--jobs N]\n", why);
    return 2;
}

// Binary mode keeps the bytes as they are, which cached sounds need. A file that cannot be opened
// throws, and the message ends up in main's error line.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

int main(int argc, char** argv) {
    fs::path out, cache, weaponsFile;
    int textureSize = 512;
    // hardware_concurrency may answer 0 when the count is unknown, hence the lower bound: 0 gives
    // 1 thread, 2 gives 2 and 16 gives 4.
    int jobs = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::printf("brakmoor-art --out DIR [--cache DIR] [--weapons FILE] [--texture-size N] [--jobs N]\n"
                        "Writes the game's models (glTF), textures (PNG) and sounds (Ogg Vorbis) from code.\n");
            return 0;
        }
        // Apart from --help, options come in pairs, so the value is taken before the option's name
        // is checked. A repeated option overrides the earlier one.
        if (i + 1 >= argc) return usage(("missing value for " + a).c_str());
        const std::string v = argv[++i];
        if (a == "--out") out = v;
        else if (a == "--cache") cache = v;
        else if (a == "--weapons") weaponsFile = v;
        else if (a == "--texture-size" || a == "--jobs") {
            int n = 0;
            try {
                n = std::stoi(v);
            } catch (const std::exception&) {
                return usage(("not a number: " + v).c_str());
            }
            if (a == "--jobs") {
                if (n < 1 || n > 64) return usage("--jobs takes 1 to 64");
                jobs = n;
            } else {
                // n & (n - 1) clears the lowest set bit, leaving zero only for a power of two: 512
                // & 511 is 0, but 768 & 767 is 512 and is refused.
                if (n < 16 || n > 1024 || (n & (n - 1))) return usage("--texture-size takes a power of two from 16 to 1024");
                textureSize = n;
            }
        } else return usage(("unknown option " + a).c_str());
    }
    if (out.empty()) return usage("--out is required");

    const auto started = std::chrono::steady_clock::now();
    try {
        std::vector<WeaponSound> weapons;
        // The weapons file is optional and without it the list stays empty; a file that was given
        // but yields no weapon is an error.
        if (!weaponsFile.empty()) {
            weapons = weaponSoundsOf(readFile(weaponsFile));
            if (weapons.empty()) throw std::runtime_error(weaponsFile.string() + " names no weapons");
        }
        fs::create_directories(out);
        if (!cache.empty()) fs::create_directories(cache);

        // Every file is one job; jobs run on a few threads and report what they wrote.
        std::vector<std::function<bool()>> work;
        // Jobs run after this loop has ended, so each copies its name. The rest is captured by
        // reference and has to outlive the threads, which are joined inside this block.
        for (const std::string& name : textureNames())
            work.push_back([&, name] { return writeIfChanged(out / "textures" / (name + ".png"), makeTexture(name, textureSize).encodePng(3)); });
        // The texture path is relative to the model's own folder, as models and textures lie side
        // by side under DIR.
        for (const std::string& name : modelNames())
            work.push_back([&, name] { return writeIfChanged(out / "models" / (name + ".gltf"), bytesOf(gltfOf(makeModel(name), "../textures"))); });
        std::atomic<int> encoded{0};
        for (const SoundRecipe& r : soundRecipes(weapons)) {
            work.push_back([&, r] {
                const std::vector<float> samples = makeSound(r.name, weapons);
                if (samples.empty()) throw std::runtime_error("sound " + r.name + " has no samples");
                // The digest covers the samples and the salt but not the sound's name, so a
                // renamed sound still finds its cached encoding.
                const std::string digest = digestOf(samples.data(), samples.size() * sizeof(float), kCacheSalt);
                std::vector<unsigned char> ogg;
                const fs::path cached = cache.empty() ? fs::path() : cache / (digest + ".ogg");
                if (!cached.empty() && fs::exists(cached)) {
                    std::string s = readFile(cached);
                    ogg.assign(s.begin(), s.end());
                }
                // An empty cache entry counts as a miss, and the sound is encoded again.
                if (ogg.empty()) {
                    std::string error;
                    ogg = encodeVorbis(samples, kSoundRate, kVorbisQuality, &error);
                    if (ogg.empty()) throw std::runtime_error(r.name + ": " + error);
                    ++encoded;
                    if (!cached.empty()) writeIfChanged(cached, ogg);
                }
                return writeIfChanged(out / "sounds" / (r.name + ".ogg"), ogg);
            });
        }
        std::atomic<std::size_t> next{0};
        std::atomic<int> written{0};
        std::mutex failMutex;
        std::string failure;
        std::vector<std::thread> threads;
        for (int t = 0; t < jobs; ++t)
            threads.emplace_back([&] {
                // next++ is atomic, so each index goes to one thread, and a thread ends when its
                // index passes the last job. The list itself needs no lock because it no longer
                // changes.
                for (std::size_t i; (i = next++) < work.size();) {
                    try {
                        if (work[i]()) ++written;
                    } catch (const std::exception& e) {
                        // An exception leaving a thread's function would end the program, so it is
                        // kept as text. The first failure wins, and the remaining jobs still run.
                        std::lock_guard lock(failMutex);
                        if (failure.empty()) failure = e.what();
                    }
                }
            });
        // After the joins no thread can touch `failure`, so it is read without the lock.
        for (auto& t : threads) t.join();
        // Thrown ahead of the stamp, so a failed run does not renew it.
        if (!failure.empty()) throw std::runtime_error(failure);
        // The build's stamp: touched on every run so the build sees the step done.
        std::ofstream(out / ".stamp", std::ios::trunc) << work.size() << " files\n";
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("brakmoor-art: %zu files, %d written, %d sounds encoded, %.2f s\n", work.size(), written.load(), encoded.load(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brakmoor-art: %s\n", e.what());
        return 1;
    }
    return 0;
}
