// The game's sounds through the mixer, rendered offline: every event's clip is audible and sounds
// unlike every other (its spectrum differs), and sources placed in the world are heard from their
// side and fade with distance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "content/ContentData.h"
#include "content/ProceduralAssets.h"
#include "content/generator/SoundRecipes.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipGenerator.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Turns played sound into numbers the tests can compare. render pulls interleaved stereo out of a
// mixer, rms reduces one channel of it to a loudness, and spectrum with spectralDistance reduces
// two sounds to one figure for how far apart they are. The clip test gives each recipe a mixer of
// its own, while the placed tests measure through the app's mixer, with a listener and a source
// object in the scene. Measurements within a placed test share that mixer, so each must leave it
// without voices. This rate is what turns seconds into frames throughout.
constexpr int kRate = 48000;

// The stereo mix of the voices now playing, `seconds` long.
std::vector<float> render(AudioMixer& mixer, float seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2, 0.0f);
    constexpr int kBlock = 512;
    // The offset counts floats, two per frame, and the last block is cut to what is left: half a
    // second is 24000 frames, so 46 full blocks and one of 448.
    for (std::size_t at = 0; at < out.size(); at += kBlock * 2)
        mixer.mix(out.data() + at, static_cast<int>(std::min<std::size_t>(kBlock, (out.size() - at) / 2)));
    return out;
}

// Starts at the channel's own offset (0 left, 1 right) and steps over the other. The buffer must
// hold at least one frame, or the mean divides by zero.
float rms(const std::vector<float>& stereo, int channel) {
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) sum += stereo[i] * stereo[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(stereo.size() / 2)));
}

// Energy in 20 bands spaced by thirds of an octave from 60 Hz to 16 kHz, in decibels relative to
// the loudest band, averaged over frames of 2048 samples of the left channel.
std::vector<float> spectrum(const std::vector<float>& stereo) {
    constexpr int kN = 2048;
    constexpr int kBands = 20;
    // The tiny floor keeps a band without energy from giving the logarithm a zero, and the loudest
    // band from being a zero divisor.
    std::vector<double> bands(kBands, 1e-12);
    const std::size_t frames = stereo.size() / 2;
    std::vector<std::complex<double>> buf(kN);
    // Frames do not overlap, and a tail shorter than 2048 samples is dropped, so the input needs
    // at least that many frames to be measured at all.
    for (std::size_t start = 0; start + kN <= frames; start += kN) {
        for (int i = 0; i < kN; ++i) {
            // A Hann window fades each frame's ends to zero, so that cutting the sound there does
            // not smear energy across the bands.
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (kN - 1));
            buf[static_cast<std::size_t>(i)] = stereo[(start + static_cast<std::size_t>(i)) * 2] * w;
        }
        // An in-place radix-2 FFT.
        for (int i = 1, j = 0; i < kN; ++i) {
            int bit = kN >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            // Here j is i with its 11 bits reversed, for example 1 pairs with 1024. Swapping only
            // when i is the smaller keeps a pair from being swapped back.
            if (i < j) std::swap(buf[static_cast<std::size_t>(i)], buf[static_cast<std::size_t>(j)]);
        }
        // Merges transforms of half the length into whole ones, 11 passes from 2 up to 2048. This
        // relies on the reordering above.
        for (int len = 2; len <= kN; len <<= 1) {
            const std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
            for (int i = 0; i < kN; i += len) {
                std::complex<double> w(1);
                for (int k = 0; k < len / 2; ++k) {
                    auto& a = buf[static_cast<std::size_t>(i + k)];
                    auto& b = buf[static_cast<std::size_t>(i + k + len / 2)];
                    const auto t = b * w;
                    b = a - t;
                    a += t;
                    w *= step;
                }
            }
        }
        // Bin 0 is the constant offset, and for real input the upper half mirrors the lower, so
        // neither is counted.
        for (int k = 1; k < kN / 2; ++k) {
            const double hz = static_cast<double>(k) * kRate / kN;
            const int band = static_cast<int>(std::floor(std::log2(hz / 60.0) * 3.0 / 2.4));
            if (band >= 0 && band < kBands) bands[static_cast<std::size_t>(band)] += std::norm(buf[static_cast<std::size_t>(k)]);
        }
    }
    std::vector<float> db(kBands);
    const double top = *std::max_element(bands.begin(), bands.end());
    // Dividing by the loudest band cancels overall volume, so two clips cannot pass as different
    // by loudness alone. The clamp stops near-silent bands from dominating the distance.
    for (int b = 0; b < kBands; ++b) db[static_cast<std::size_t>(b)] = static_cast<float>(std::max(-60.0, 10 * std::log10(bands[static_cast<std::size_t>(b)] / top)));
    return db;
}

// The mean absolute difference per band, in decibels. Both spectra must have the same length.
float spectralDistance(const std::vector<float>& a, const std::vector<float>& b) {
    float sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
    return sum / static_cast<float>(a.size());
}

struct SoundApp : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    // Declared after app because it is initialised from it.
    AudioMixer& mixer = AudioSystem::of(app).mixer();
};

TEST_F(SoundApp, EveryEventsClipIsAudibleAndSpectrallyDistinctFromEveryOther) {
    auto& assets = content::ProceduralAssets::of(app);
    const auto weapons = art::weaponSoundsOf(std::string(content::weaponsJson()));
    struct Heard {
        std::string name;
        std::vector<float> spectrum;
    };
    std::vector<Heard> heard;
    for (const art::SoundRecipe& r : art::soundRecipes(weapons)) {
        SCOPED_TRACE(r.name);
        auto clip = assets.sound(r.name);
        ASSERT_TRUE(clip);
        AudioMixer offline(kRate);
        offline.play(clip, {1.0f, 1.0f, false});
        // The extra 0.05 s is 2400 frames, so even a very short clip fills one 2048-sample frame
        // of spectrum.
        const std::vector<float> out = render(offline, std::min(2.0f, clip->length()) + 0.05f);
        EXPECT_GT(rms(out, 0), 0.02f) << "audible";
        EXPECT_NEAR(rms(out, 0), rms(out, 1), 1e-4f) << "an unplaced sound is centred";
        heard.push_back({r.name, spectrum(out)});
    }
    // Without a minimum count, an empty recipe list would pass the pairwise check below.
    ASSERT_GE(heard.size(), 40u);
    float closest = 1e9f;
    std::string pair;
    for (std::size_t i = 0; i < heard.size(); ++i)
        for (std::size_t j = i + 1; j < heard.size(); ++j) {
            const float d = spectralDistance(heard[i].spectrum, heard[j].spectrum);
            if (d < closest) {
                closest = d;
                pair = heard[i].name + " and " + heard[j].name;
            }
            // Over 20 bands, a mean of 1.5 dB means the differences must total more than 30 dB.
            EXPECT_GT(d, 1.5f) << heard[i].name << " and " << heard[j].name << " sound alike";
        }
    RecordProperty("closest_pair", pair);
    RecordProperty("closest_distance_db", std::to_string(closest));
}

struct Placed : SoundApp {
    GameObject* ears = nullptr;
    void SetUp() override {
        mixer.setOutputFrequency(kRate);
        ears = &app.createObject("Ears");
        ears->AddComponent<AudioListener>();  // at the origin, facing +z: +x is to the right
    }
    // The left and right loudness of a tone played at `where`.
    std::pair<float, float> heardFrom(Vector3 where, float blend = 1.0f) {
        GameObject& g = app.createObject("Source");
        g.transform().setPosition(where);
        auto& s = g.AddComponent<AudioSource>();
        s.playOnAwake = false;
        s.spatialBlend = blend;
        s.clip = ClipGenerator::tone(500, 1.0f, 0.5f);
        s.Play();
        const auto out = render(mixer, 0.5f);
        app.Destroy(g);
        app.frame(0.0f);
        // Only half a second was rendered, so a voice still sounding here would leak into the next
        // measurement.
        EXPECT_EQ(mixer.voiceCount(), 0u);
        return {rms(out, 0), rms(out, 1)};
    }
};

TEST_F(Placed, ASourceToTheRightIsLouderInTheRightEarAndOneAheadIsCentred) {
    const auto [rl, rr] = heardFrom({6, 0, 0});
    EXPECT_GT(rr, 0.05f);
    EXPECT_LT(rl, rr * 0.2f) << "right: " << rl << " / " << rr;
    const auto [ll, lr] = heardFrom({-6, 0, 0});
    EXPECT_LT(lr, ll * 0.2f) << "left: " << ll << " / " << lr;
    const auto [al, ar] = heardFrom({0, 0, 6});
    EXPECT_NEAR(al, ar, 1e-3f);
    // At 45 degrees the demand is weaker than the fivefold one used for a source fully to the
    // side.
    const auto [dl, dr] = heardFrom({4, 0, 4});
    EXPECT_GT(dr, dl * 1.5f) << "half right, half ahead";
    // Turning the listener round swaps the ears.
    ears->transform().setRotation(Quaternion::Euler(0, 180, 0));
    const auto [tl, tr] = heardFrom({6, 0, 0});
    EXPECT_GT(tl, tr * 5.0f);
}

TEST_F(Placed, ADistantSourceIsQuieterAndOneBeyondItsRangeIsSilent) {
    const auto [n1, n2] = heardFrom({0, 0, 4});
    const auto [f1, f2] = heardFrom({0, 0, 32});
    const float nearLevel = n1 + n2, farLevel = f1 + f2;
    EXPECT_GT(farLevel, 0.0f);
    // The inverse-distance law: eight times as far, an eighth as loud.
    EXPECT_NEAR(farLevel / nearLevel, 4.0f / 32.0f, 0.02f);
    const auto [o1, o2] = heardFrom({0, 0, 130});
    // Exactly zero: out of range has to mean no output, not just a very faint one.
    EXPECT_EQ(o1 + o2, 0.0f);
    // A source that is not placed is as loud anywhere.
    const auto [u1, u2] = heardFrom({0, 0, 130}, 0.0f);
    EXPECT_GT(u1 + u2, nearLevel);
}

}  // namespace
}  // namespace bm
