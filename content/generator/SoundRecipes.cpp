/*
 * Synthesises sounds in code from seeded noise, sines and filters, and hands them back as mono
 * float samples. makeSound looks a name up in a fixed table first, then goes by its prefix to a
 * footstep, an ambience or a weapon shot, and gives an empty vector when nothing matches.
 * soundRecipes lists names from the same table and lists, so a new surface or theme needs both its
 * list entry and its branch in the synthesis. The filters and noise generators are local to each
 * sound and carry state from sample to sample, so samples must be computed in order. Seeds are
 * constants or hashes of names, which keeps a sound the same on each run.
 */
#include "content/generator/SoundRecipes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "content/generator/Synth.h"

namespace bm::art {
namespace {

// The seed depends on the exact string, so renaming a surface, theme or weapon changes its noise.
std::uint32_t seedOf(const std::string& name) {
    // FNV-1a, so the seed does not depend on the standard library's hash.
    std::uint32_t h = 2166136261u;
    // Reading bytes as unsigned char gives the same hash whether plain char is signed or not, and
    // the unsigned multiplication wraps at 32 bits by definition.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// A gun shot: a filtered crack around `crackHz`, a low body, the weapon's own metallic ring at
// `ringHz` and a tail of `tail` seconds.
std::vector<float> gunShot(std::uint32_t seed, float crackHz, float bodyHz, float tail, float crackDecay, float ringHz) {
    // The tail comes on top of a fixed 0.12 s, so a tail of 0.9 gives 1.02 s of samples.
    auto s = silence(0.12f + tail);
    Noise n(seed);
    BandPass ring(ringHz, 25.0f);
    BandPass crack(crackHz, 1.6f);
    LowPass body(bodyHz * 3.0f);
    LowPass rumble(180.0f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        // One noise value per sample feeds all four filters. Drawing a separate value for each
        // layer would shift the generator's sequence and change every shot.
        float w = n.next();
        float c = crack(w) * hit(t, 0.0005f, crackDecay);
        // Dividing by the tail ties the decay to the length: a tail of 0.3 gives a rate of 20, one
        // of 0.9 about 6.7. The tail must not be zero.
        float b = body(w) * hit(t, 0.002f, 6.0f / tail);
        // The factor on t slides from bodyHz to half of it in the first eighth of a second, so 70
        // becomes 35, and std::min holds it there; without the cap it would reach zero at 0.25 s
        // and go negative. Because the factor is multiplied by t to give the phase, the pitch
        // heard during the slide drops faster than the factor itself.
        float thump = std::sin(kTwoPi * (bodyHz - bodyHz * 0.5f * std::min(1.0f, t * 8.0f)) * t) * hit(t, 0.001f, 14.0f);
        // The echo is the same noise under an envelope that starts 0.06 s late, so hit receives
        // negative times until then.
        float echo = rumble(w) * hit(t - 0.06f, 0.02f, 3.0f / tail);
        float r = ring(w) * hit(t, 0.001f, 9.0f) * 9.0f;
        s[i] = 2.2f * c + 1.4f * b + 0.8f * thump + 0.6f * echo + r;
    }
    // The layer weights only set the balance between the layers; the level is settled here, after
    // the mix.
    normalise(s, 0.9f);
    return s;
}

// A metallic click: a few ringing partials that die fast.
std::vector<float> metalClick(float seconds, std::initializer_list<float> partials, float decay, std::uint32_t seed) {
    auto s = silence(seconds);
    Noise n(seed);
    HighPass tick(2500.0f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        // The noise tick fades three times as fast as the partials, so it marks the strike and
        // leaves the ringing to them.
        float v = tick(n.next()) * hit(t, 0.0003f, decay * 3.0f);
        int k = 0;
        // Each partial starts k radians into its cycle, so they do not all rise from zero
        // together. The order of the partials therefore affects the samples.
        for (float p : partials) v += std::sin(kTwoPi * p * t + static_cast<float>(k++)) * hit(t, 0.0005f, decay) * 0.4f;
        s[i] = v;
    }
    normalise(s, 0.7f);
    return s;
}

// A footstep: a noise thud filtered by the surface, with the surface's own colour on top.
std::vector<float> footstep(const std::string& surface) {
    auto s = silence(0.22f);
    // Any surface without a branch of its own ends up as concrete, which is why makeSound checks
    // the name against footstepSurfaces before calling.
    Noise n(seedOf("step/" + surface));
    if (surface == "metal") {
        BandPass ring1(420, 30), ring2(1260, 25);
        LowPass thud(300);
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i), w = n.next();
            s[i] = thud(w) * hit(t, 0.002f, 40) * 2 + (ring1(w) + ring2(w)) * hit(t, 0.001f, 14) * 3;
        }
    } else if (surface == "wood") {
        BandPass knock(190, 8), creak(700, 12);
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i), w = n.next();
            // The creak's envelope starts 20 ms after the knock's, so the board answers the foot.
            s[i] = knock(w) * hit(t, 0.002f, 30) * 4 + creak(w) * hit(t - 0.02f, 0.01f, 25) * 2;
        }
    } else if (surface == "grass") {
        HighPass rustle(3000);
        LowPass soft(150);
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i), w = n.next();
            s[i] = rustle(w) * hit(t, 0.02f, 18) * 0.8f + soft(w) * hit(t, 0.004f, 45);
        }
    } else if (surface == "sand") {
        BandPass crunch(1800, 1.2f);
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i), w = n.next();
            // A random draw per sample either keeps the crunch whole or cuts it to a fifth, which
            // breaks the smooth noise into grains. It comes from the same generator as w, so the
            // order of the two draws matters.
            float grains = n.unit() > 0.85f ? 1.0f : 0.2f;
            s[i] = crunch(w) * grains * hit(t, 0.015f, 14);
        }
    } else if (surface == "water") {
        BandPass splash(900, 2), bubble(400, 20);
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i), w = n.next();
            // The phase is (350 + 500t)t, so the pitch heard is its derivative, 350 + 1000t: 450
            // Hz at 0.1 s, rising like a bubble.
            float gurgle = std::sin(kTwoPi * (350 + 500 * t) * t) * hit(t - 0.05f, 0.01f, 20);
            s[i] = splash(w) * hit(t, 0.01f, 12) * 1.5f + bubble(w) * hit(t, 0.01f, 16) + 0.3f * gurgle;
        }
    } else {  // concrete: a dry low thud with a gritty scrape
        LowPass thud(240);
        BandPass grit(3200, 2);
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i), w = n.next();
            s[i] = thud(w) * hit(t, 0.002f, 38) * 3 + grit(w) * hit(t, 0.001f, 60) * 0.6f;
        }
    }
    normalise(s, 0.6f);
    return s;
}

std::vector<float> explosion(std::uint32_t seed) {
    auto s = silence(1.8f);
    Noise n(seed);
    LowPass boom(120), body(600), crackle(4000);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i), w = n.next();
        // The factor on t falls from 55 to 35 over the first second, and std::min holds it at 35
        // for the remaining 0.8 s.
        float sub = std::sin(kTwoPi * (55 - 20 * std::min(t, 1.0f)) * t) * hit(t, 0.004f, 3);
        // A second noise value is drawn only when the threshold is passed, so the number of draws
        // per sample varies. The other samples feed zero to the crackle filter, which still has to
        // run on them to let each pop die away.
        float pops = (n.unit() > 0.995f ? n.next() : 0.0f) * hit(t - 0.1f, 0.05f, 2.5f);
        s[i] = boom(w) * hit(t, 0.003f, 2.2f) * 6 + body(w) * hit(t, 0.002f, 5) * 2 + sub * 0.8f +
               crackle(pops) * 3;
    }
    normalise(s, 0.95f);
    return s;
}

// A sequence of tones (hertz, start, length) with soft edges: the menu's chimes and the rewards.
using Note = std::array<float, 3>;  // hertz, start, length

// Notes are added into one buffer, so they may overlap. Whatever would ring past `seconds` is cut
// off by the buffer's end.
std::vector<float> chime(const std::vector<Note>& notes, float seconds, float brightness) {
    auto s = silence(seconds);
    for (const auto& [hz, start, length] : notes) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i) - start;
            // A note is kept for 0.3 s beyond its length so that its decay can fade out.
            if (t < 0 || t > length + 0.3f) continue;
            // The decay rate follows from the length: 0.1 s gives 40, 0.25 s gives 16. A length of
            // zero would divide by zero.
            float env = hit(t, 0.004f, 4.0f / length);
            // Brightness scales the second and third harmonics at a half and a quarter; 0, as in
            // "ui/hover", leaves a pure sine.
            s[i] += env * (std::sin(kTwoPi * hz * t) + brightness * std::sin(kTwoPi * hz * 2 * t) * 0.5f +
                           brightness * std::sin(kTwoPi * hz * 3 * t) * 0.25f);
        }
    }
    normalise(s, 0.6f);
    return s;
}

// Equal temperament: 12 semitones double the frequency, so 12 gives 880 Hz and -12 gives 220 Hz.
float noteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// The menu music: 16 bars at 120 beats a minute (32 s) that loop seamlessly: a soft pad over a
// minor progression, a plucked bass and a quiet hat on the off-beats.
std::vector<float> menuMusic() {
    constexpr float kBeat = 0.5f;
    constexpr int kBars = 16;
    auto s = silence(kBeat * 4 * kBars);
    // Notes are semitones from A4 with the root first, because the bass reads element 0. The four
    // chords take a bar each and so go round four times in 16 bars.
    const int chords[4][3] = {{-12, -9, -5}, {-16, -12, -9}, {-19, -15, -12}, {-14, -10, -7}};  // Am F D- G
    Noise n(seedOf("music"));
    HighPass hatFilter(7000);
    const std::size_t total = s.size();
    for (std::size_t i = 0; i < total; ++i) {
        float t = timeOf(i);
        int bar = static_cast<int>(t / (kBeat * 4));
        const int* chord = chords[bar % 4];
        // A bar lasts 2 s, so t = 5 falls in bar 2 with inBar = 1.
        float inBar = t - static_cast<float>(bar) * kBeat * 4;
        float v = 0;
        for (int k = 0; k < 3; ++k) {
            float hz = noteHz(chord[k]);
            // The swell runs between 0.2 and 1.0 with a period of 8 s, four whole cycles in the 32
            // s loop. The offset of k radians lets the three notes swell at different moments.
            float swell = 0.6f + 0.4f * std::sin(kTwoPi * t / 8.0f + static_cast<float>(k));
            v += 0.18f * swell * (std::sin(kTwoPi * hz * t) + 0.3f * std::sin(kTwoPi * hz * 1.003f * 2 * t));
        }
        // Fade the pad across each chord change so the bars join without a click.
        float edge = std::min(1.0f, std::min(inBar, kBeat * 4 - inBar) * 20.0f);
        // The factor ramps over 50 ms at both ends of a bar and is zero on the bar line. The
        // loop's seam is a bar line too, so the pad's sines need not complete whole cycles.
        v *= edge;
        float beatPos = std::fmod(t, kBeat);
        int beat = static_cast<int>(t / kBeat);
        // The bass plays an octave below the root and moves up a fifth on the third beat: in the
        // first bar 110 Hz, then about 165 Hz.
        float bassHz = noteHz(chord[0] - 12 + ((beat % 4) == 2 ? 7 : 0));
        // Using beatPos for the phase starts each pluck at zero, so a change of pitch between
        // beats causes no jump.
        v += 0.45f * std::sin(kTwoPi * bassHz * beatPos) * hit(beatPos, 0.003f, 6);
        // The shift of half a beat makes this zero at 0.25 s, 0.75 s and so on, midway between the
        // beats.
        float offBeat = std::fmod(t + kBeat * 0.5f, kBeat);
        v += 0.08f * hatFilter(n.next()) * hit(offBeat, 0.001f, 60);
        s[i] = v;
    }
    normalise(s, 0.5f);
    return s;
}

// A map's background: a seamless loop of `seconds` (every modulation completes whole cycles).
std::vector<float> ambience(const std::string& theme) {
    // The modulation periods below (3, 4, 6 and 12 s) all divide 12. A different length has to
    // keep that, or the loop will jump at its seam.
    constexpr float kSeconds = 12.0f;
    auto s = silence(kSeconds);
    Noise n(seedOf("ambience/" + theme));
    LowPass low(theme == "sea" ? 500.0f : 250.0f);
    LowPass low2(90.0f);
    BandPass whistle(theme == "wind" ? 900.0f : 2400.0f, 6);
    BandPass hum(theme == "industry" ? 100.0f : 60.0f, 40);
    HighPass surf(2500.0f);
    BandPass gustBand(600.0f, 1.5f);
    BandPass leaves(5200.0f, 1.2f);
    // The filters need a moment to settle; run them over the loop's end once so the start matches it.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i), w = n.next();
            float v = 0;
            if (theme == "sea") {
                float swell = 0.5f + 0.5f * std::sin(kTwoPi * t / 6.0f);  // two waves per loop
                v = low(w) * (0.3f + 0.9f * swell * swell) + 0.6f * low2(w);
                // The fourth power keeps the hiss to the crest: at swell 1 its weight is 0.5, at
                // swell 0.5 only about 0.03.
                v += surf(w) * 0.5f * swell * swell * swell * swell;  // the hiss of a breaking wave
                float gull = std::sin(kTwoPi * (1800 + 500 * std::sin(kTwoPi * 6 * t)) * t);
                float when = std::fmod(t, 6.0f);
                // The gull calls for 0.35 s in every 6 s, at 3 s and 9 s of the loop, under half a
                // sine that is zero at both ends so the call does not click.
                v += 0.05f * gull * (when > 3.0f && when < 3.35f ? std::sin(3.14159f * (when - 3.0f) / 0.35f) : 0.0f);
            } else if (theme == "wind") {
                // The product of the 4 s and 12 s sines stays within -1 and 1, so gust stays
                // within 0 and 1 and the gusts differ in strength.
                float gust = 0.5f + 0.5f * std::sin(kTwoPi * t / 4.0f) * std::sin(kTwoPi * t / 12.0f);
                v = gustBand(w) * (0.4f + gust) + whistle(w) * 0.9f * gust;
            } else if (theme == "forest") {
                // Leaves in the breeze, high and airy, with birds now and then.
                v = leaves(w) * (0.5f + 0.3f * std::sin(kTwoPi * t / 3.0f)) + 0.05f * low2(w);
                // Each call lasts half a second from its start time, the last ending at 8.7 s, so
                // none crosses the loop's seam. Counting u from the start makes all the calls
                // alike.
                for (float at : {1.0f, 4.5f, 8.2f}) {
                    float u = t - at;
                    if (u > 0 && u < 0.5f)
                        v += 0.12f * std::sin(kTwoPi * (2600 + 900 * std::sin(kTwoPi * 14 * u)) * u) * std::sin(3.14159f * u / 0.5f);
                }
            } else {  // industry: a machine hum, a rhythmic clank and a distant drone
                v = hum(w) * 3 + 0.6f * std::sin(kTwoPi * 50 * t) * 0.2f + low2(w) * 0.3f;
                // The clank comes one second into each 3 s period: at 1, 4, 7 and 10 s.
                float clank = std::fmod(t, 3.0f);
                v += whistle(w) * hit(clank - 1.0f, 0.001f, 25) * 0.8f;
            }
            // The first pass is thrown away; it only leaves the filters settled, while the
            // generator runs on into the second.
            if (pass == 1) s[i] = v;
        }
    }
    normalise(s, 0.35f);
    return s;
}

using Maker = std::function<std::vector<float>()>;

// The table is built on first use and holds functions, not samples, so each lookup that calls one
// synthesises the sound anew. The literal noise seeds, 11 to 25, are each used once; a new entry
// should take a fresh one to keep its noise distinct.
const std::map<std::string, Maker>& fixedSounds() {
    static const std::map<std::string, Maker> table = {
        {"reload/magout", [] { return metalClick(0.18f, {620, 1480}, 30, 11); }},
        {"reload/magin", [] { return metalClick(0.16f, {880, 2210, 3900}, 36, 12); }},
        {"reload/bolt", [] {
             auto s = metalClick(0.32f, {1300, 2900}, 24, 13);
             // The second click starts at 0.16 s and lasts 0.12 s, so it ends at 0.28 s, inside
             // the 0.32 s buffer. Both clicks are already normalised, so their sum needs it again.
             mixAt(s, metalClick(0.12f, {2000, 4100}, 40, 14), 0.16f, 1.0f);
             normalise(s, 0.7f);
             return s;
         }},
        {"empty", [] { return metalClick(0.07f, {3400, 5200}, 80, 15); }},
        {"knife", [] {
             auto s = silence(0.28f);
             Noise n(16);
             for (std::size_t i = 0; i < s.size(); ++i) {
                 float t = timeOf(i);
                 float centre = 600 + 5000 * t;  // a whoosh that rises through the swing
                 // Half a sine over the 0.28 s makes the noise swell from nothing and fade back to
                 // nothing.
                 float w = n.next() * std::sin(3.14159f * std::min(t / 0.28f, 1.0f));
                 s[i] = w * (0.3f + 0.7f * std::sin(kTwoPi * centre * t * 0.001f)) * hit(t, 0.05f, 6);
             }
             HighPass air(1500);
             for (float& v : s) v = air(v);
             normalise(s, 0.6f);
             return s;
         }},
        {"takein", [] { return metalClick(0.2f, {740, 1110, 1900}, 18, 17); }},
        {"jump", [] {
             auto s = silence(0.25f);
             Noise n(18);
             LowPass cloth(900);
             for (std::size_t i = 0; i < s.size(); ++i) {
                 float t = timeOf(i);
                 // With the phase (160 + 300t)t the pitch heard is 160 + 600t, rising from 160 to
                 // about 310 Hz over the sound.
                 s[i] = cloth(n.next()) * hit(t, 0.04f, 12) * 2 + 0.3f * std::sin(kTwoPi * (160 + 300 * t) * t) * hit(t, 0.01f, 20);
             }
             normalise(s, 0.5f);
             return s;
         }},
        {"land", [] {
             auto s = silence(0.3f);
             Noise n(19);
             LowPass thud(140);
             for (std::size_t i = 0; i < s.size(); ++i) {
                 float t = timeOf(i);
                 s[i] = thud(n.next()) * hit(t, 0.002f, 16) * 4 + std::sin(kTwoPi * 70 * t) * hit(t, 0.002f, 25);
             }
             normalise(s, 0.7f);
             return s;
         }},
        {"ladder", [] {
             auto s = silence(0.2f);
             Noise n(20);
             BandPass rung(520, 40), rung2(1730, 30);
             for (std::size_t i = 0; i < s.size(); ++i) {
                 // The envelope is applied before the filters, not after, so a short burst strikes
                 // them and the rungs ring on by themselves once it has died.
                 float t = timeOf(i), w = n.next() * hit(t, 0.001f, 90);
                 s[i] = (rung(w) + 0.6f * rung2(w)) * 6;
             }
             normalise(s, 0.6f);
             return s;
         }},
        {"hit", [] {
             auto s = silence(0.18f);
             Noise n(21);
             LowPass flesh(700);
             for (std::size_t i = 0; i < s.size(); ++i) {
                 float t = timeOf(i);
                 s[i] = flesh(n.next()) * hit(t, 0.001f, 30) * 3 + 0.5f * std::sin(kTwoPi * 2200 * t) * hit(t, 0.001f, 50);
             }
             normalise(s, 0.7f);
             return s;
         }},
        {"kill", [] { return chime({{noteHz(3), 0, 0.12f}, {noteHz(10), 0.09f, 0.3f}}, 0.55f, 0.8f); }},
        {"explosion", [] { return explosion(22); }},
        {"pickup", [] { return chime({{noteHz(7), 0, 0.08f}, {noteHz(14), 0.06f, 0.08f}, {noteHz(19), 0.12f, 0.18f}}, 0.45f, 0.4f); }},
        {"ui/click", [] { return metalClick(0.05f, {1800}, 120, 23); }},
        {"ui/hover", [] { return chime({{noteHz(24), 0, 0.03f}}, 0.08f, 0.0f); }},
        {"ui/back", [] { return chime({{noteHz(5), 0, 0.06f}, {noteHz(0), 0.05f, 0.1f}}, 0.22f, 0.2f); }},
        {"ui/open", [] { return chime({{noteHz(0), 0, 0.06f}, {noteHz(7), 0.05f, 0.12f}}, 0.25f, 0.2f); }},
        {"ui/buy", [] { return chime({{noteHz(12), 0, 0.05f}, {noteHz(16), 0.05f, 0.05f}, {noteHz(19), 0.1f, 0.05f}, {noteHz(24), 0.15f, 0.25f}}, 0.55f, 0.6f); }},
        {"ui/error", [] { return chime({{noteHz(-14), 0, 0.1f}, {noteHz(-15), 0.11f, 0.16f}}, 0.35f, 1.2f); }},
        {"case/roll", [] { return metalClick(0.04f, {2600, 4300}, 140, 24); }},
        {"case/drop", [] {
             // A bright fanfare an octave above the menu's chimes, with a shimmer on top.
             auto s = chime({{noteHz(12), 0, 0.2f}, {noteHz(16), 0.1f, 0.2f}, {noteHz(19), 0.2f, 0.2f}, {noteHz(24), 0.3f, 0.6f}}, 1.2f, 1.2f);
             Noise n(25);
             HighPass air(7000);
             // The shimmer enters at 0.3 s together with the last and highest note. It is added to
             // an already normalised chime, so 0.25 is relative to that level.
             for (std::size_t i = 0; i < s.size(); ++i) s[i] += air(n.next()) * hit(timeOf(i) - 0.3f, 0.05f, 3) * 0.25f;
             normalise(s, 0.7f);
             return s;
         }},
        {"music/menu", [] { return menuMusic(); }},
    };
    return table;
}

}  // namespace

// The order of the result matters: makeSound derives a shot's pitch from the weapon's position in
// this list.
std::vector<WeaponSound> weaponSoundsOf(const std::string& text) {
    std::vector<WeaponSound> out;
    try {
        auto root = nlohmann::json::parse(text);
        for (const auto& w : root.at("weapons"))
            out.push_back({w.at("name").get<std::string>(), w.at("kind").get<std::string>(), w.value("sniper", false),
                           w.value("singleFire", false)});
    } catch (const std::exception&) {
        // A syntax error, a missing "weapons", "name" or "kind", or a value of the wrong type
        // throws, and the weapons read so far are dropped as well. Missing "sniper" and
        // "singleFire" just count as false.
        return {};
    }
    return out;
}

const std::vector<std::string>& ambienceThemes() {
    static const std::vector<std::string> themes = {"sea", "wind", "forest", "industry"};
    return themes;
}

const std::vector<std::string>& footstepSurfaces() {
    static const std::vector<std::string> surfaces = {"concrete", "metal", "wood", "grass", "sand", "water"};
    return surfaces;
}

std::vector<SoundRecipe> soundRecipes(const std::vector<WeaponSound>& weapons) {
    std::vector<SoundRecipe> out;
    // Searching with rfind from position 0 can match only at the start, so it is a prefix test.
    // Among the fixed sounds only the music loops, and std::map yields them sorted by name.
    for (const auto& [name, make] : fixedSounds()) out.push_back({name, name.rfind("music/", 0) == 0});
    for (const std::string& s : footstepSurfaces()) out.push_back({"step/" + s, false});
    // The knife's "shot" is the swing, its own event.
    for (const WeaponSound& w : weapons)
        if (w.kind != "KNIFE") out.push_back({"shot/" + w.name, false});
    for (const std::string& t : ambienceThemes()) out.push_back({"ambience/" + t, true});
    return out;
}

std::vector<float> makeSound(const std::string& name, const std::vector<WeaponSound>& weapons) {
    // The fixed table is asked first, so an entry there would win over a prefix rule for the same
    // name.
    if (auto it = fixedSounds().find(name); it != fixedSounds().end()) return it->second();
    if (name.rfind("step/", 0) == 0) {
        const std::string surface = name.substr(5);
        const auto& all = footstepSurfaces();
        if (std::find(all.begin(), all.end(), surface) == all.end()) return {};
        return footstep(surface);
    }
    if (name.rfind("ambience/", 0) == 0) {
        const std::string theme = name.substr(9);
        const auto& all = ambienceThemes();
        if (std::find(all.begin(), all.end(), theme) == all.end()) return {};
        return ambience(theme);
    }
    if (name.rfind("shot/", 0) == 0) {
        const std::string weapon = name.substr(5);
        // When two weapons share a name, the first one in the list decides the sound.
        auto w = std::find_if(weapons.begin(), weapons.end(), [&](const WeaponSound& x) { return x.name == weapon; });
        if (w == weapons.end()) return {};
        // Each weapon gets its own place in the spectrum: its index spreads the crack's centre, and
        // the kind sets the body and the tail.
        const auto index = static_cast<float>(w - weapons.begin());
        const std::uint32_t seed = seedOf(name);
        // Index 0 gives 1 and index 5 gives 2.05, so a crack at 1800 Hz moves to 3690 Hz. The
        // index counts every weapon in the list, knives included, so inserting or reordering
        // weapons changes the sound of those that move.
        const float spread = 1.0f + 0.21f * index;
        // The ring sits half an octave further up for every weapon, so no two shots share it.
        const float ring = 140.0f * std::pow(2.0f, 0.5f * index);
        // This matches soundRecipes, which lists no shot for a knife.
        if (w->kind == "KNIFE") return {};
        if (w->kind == "SHOTGUN") return gunShot(seed, 700.0f * spread, 70, 0.55f, 18, ring);
        if (w->kind == "GRENADE_LAUNCHER") {
            // A hollow thunk: the launch, not the blast.
            auto s = silence(0.45f);
            Noise n(seed);
            BandPass tube(160.0f * spread, 6);
            // The cap takes effect from index 13, where the ring would be about 12671 Hz.
            BandPass rattle(std::min(ring, 9000.0f), 20);
            for (std::size_t i = 0; i < s.size(); ++i) {
                // This w is the noise sample and hides the weapon iterator inside the loop, so the
                // weapon's fields cannot be read here.
                float t = timeOf(i), w = n.next();
                s[i] = tube(w) * hit(t, 0.002f, 14) * 3 + std::sin(kTwoPi * (120 * spread) * t) * hit(t, 0.002f, 20) +
                       rattle(w) * hit(t, 0.001f, 10) * 6;
            }
            normalise(s, 0.8f);
            return s;
        }
        // The kind was tested above, so the flags matter only for the remaining kinds, and sniper
        // wins when both flags are set. From here down the tail shortens (0.9, 0.4, 0.3) and the
        // crack dies faster (22, 35, 45).
        if (w->sniper) return gunShot(seed, 1100.0f * spread, 60, 0.9f, 22, ring);
        if (w->singleFire) return gunShot(seed, 1500.0f * spread, 110, 0.4f, 35, ring);
        return gunShot(seed, 1800.0f * spread, 95, 0.3f, 45, ring);
    }
    return {};
}

}  // namespace bm::art
