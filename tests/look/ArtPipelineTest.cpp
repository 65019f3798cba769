// The content pipeline: what the generator writes loads back as its recipe, the build's asset
// folder holds every file, a hand-made file put in a generated one's place is used as it is,
// broken files are refused with a reason (and the game falls back to the recipe), and the texture
// size follows the quality level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "content/Content.h"
#include "content/ContentData.h"
#include "content/MapDefinition.h"
#include "content/MenuPictures.h"
#include "content/ProceduralAssets.h"
#include "content/generator/ArtFiles.h"
#include "content/generator/ArtRecipes.h"
#include "content/generator/SoundRecipes.h"
#include "content/generator/Synth.h"
#include "platform/audio/OggClip.h"
#include "platform/core/App.h"
#include "platform/render/GltfModel.h"
#include "platform/render/QualitySettings.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so a caller can name a file in a folder that does not exist
// yet. Binary mode keeps the text byte for byte, and the stream is a temporary that closes at the
// end of the statement, so the file is complete before a loader opens it.
void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Writes a model and the textures it names as the generator lays them out.
fs::path writeModel(const fs::path& root, const std::string& fileName, const art::ModelRecipe& recipe) {
    for (const art::ModelPart& p : recipe.parts) {
        if (p.material.texture.empty()) continue;
        fs::create_directories(root / "textures");
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one. After a failed write the model is therefore
        // still written.
        EXPECT_TRUE(art::makeTexture(p.material.texture, 64).writePng(root / "textures" / (p.material.texture + ".png"), 3));
    }
    const fs::path file = root / "models" / (fileName + ".gltf");
    // The texture path is relative to the model file: from root/models, ../textures leads to
    // root/textures, where the loop above put the images.
    writeText(file, art::gltfOf(recipe, "../textures"));
    return file;
}

// Points the game at another asset folder for one test.
struct AssetFolder {
    // setenv copies the string, so p need not outlive the call. Declare this before the App in a
    // test: the variable is then set before the App starts and, since locals are destroyed in
    // reverse order, stays set until the App is gone. The destructor removes the variable, so
    // later tests in the same process do not see this folder.
    explicit AssetFolder(const fs::path& p) { setenv("BRAKMOOR_ASSETS", p.c_str(), 1); }
    ~AssetFolder() { unsetenv("BRAKMOOR_ASSETS"); }
};

TEST(ArtPipeline, EveryModelLoadsBackAsItsRecipeWithMaterialsAndTextures) {
    test::TempDir dir;
    for (const std::string& name : art::modelNames()) {
        SCOPED_TRACE(name);
        const art::ModelRecipe recipe = art::makeModel(name);
        ASSERT_FALSE(recipe.parts.empty());
        std::string error;
        auto model = loadGltfModel(writeModel(dir.path(), name, recipe), {}, &error);
        ASSERT_TRUE(model) << error;
        // Pieces are matched to recipe parts by index, so the loader must keep both their number
        // and their order.
        ASSERT_EQ(model->pieces.size(), recipe.parts.size());
        for (std::size_t i = 0; i < recipe.parts.size(); ++i) {
            const Mesh& want = *recipe.parts[i].mesh;
            const ModelPiece& got = model->pieces[i];
            EXPECT_EQ(got.name, recipe.parts[i].name);
            ASSERT_EQ(got.mesh->vertices.size(), want.vertices.size());
            // Indices are compared exactly: the same triangles in the same order and with the same
            // winding, which a change between left- and right-handed space could reverse.
            EXPECT_EQ(got.mesh->triangles, want.triangles);
            for (std::size_t v = 0; v < want.vertices.size(); ++v) {
                // Positions and facing survive the trip through glTF's right-handed space.
                EXPECT_LT((got.mesh->vertices[v] - want.vertices[v]).magnitude(), 1e-5f);
                EXPECT_LT((got.mesh->normals[v] - want.normals[v]).magnitude(), 1e-4f);
                EXPECT_LT((got.mesh->uv[v] - want.uv[v]).magnitude(), 1e-5f);
            }
            const Color c = recipe.parts[i].material.color;
            EXPECT_NEAR(got.material->color.r, c.r, 1e-6f);
            EXPECT_NEAR(got.material->color.g, c.g, 1e-6f);
            // Compares two yes-or-no answers, so it fails both when a named texture was not loaded
            // and when an untextured part gained one.
            EXPECT_EQ(got.material->mainTexture != nullptr, !recipe.parts[i].material.texture.empty());
        }
        // Every prop stands on the ground and is big enough to hide behind, crouched at least.
        const Bounds b = model->bounds();
        // The lowest point may lie up to 0.06 above or below the ground. Of the two horizontal
        // sizes only the longer must pass 0.8, so a long thin prop counts whichever way it lies:
        // 0.3 by 2.0 passes, 0.7 by 0.7 does not.
        EXPECT_NEAR(b.min().y, 0.0f, 0.06f);
        EXPECT_GT(b.size().y, 0.7f);
        EXPECT_GT(std::max(b.size().x, b.size().z), 0.8f);
    }
}

TEST(ArtPipeline, TheBuildsAssetFolderHoldsEveryGeneratedFileAndTheGameUsesThem) {
    const fs::path root = content::ProceduralAssets::assetDirectory();
    for (const std::string& n : art::modelNames()) EXPECT_TRUE(fs::exists(root / "models" / (n + ".gltf"))) << n;
    for (const std::string& n : art::textureNames()) EXPECT_TRUE(fs::exists(root / "textures" / (n + ".png"))) << n;
    // The expected sounds are worked out from the weapon data, so the check follows that data. A
    // recipe name may hold a slash, as in music/menu, and then names a file in a subfolder of
    // sounds.
    const auto weapons = art::weaponSoundsOf(std::string(content::weaponsJson()));
    for (const art::SoundRecipe& r : art::soundRecipes(weapons)) EXPECT_TRUE(fs::exists(root / "sounds" / (r.name + ".ogg"))) << r.name;

    test::TempDir dir;
    App app(test::testOptions(dir.path()));
    auto& assets = content::ProceduralAssets::of(app);
    for (const std::string& n : art::modelNames()) EXPECT_TRUE(assets.model(n)) << n;
    EXPECT_TRUE(assets.sound("music/menu"));
    EXPECT_TRUE(assets.shot("AWP"));
    EXPECT_TRUE(assets.surface("Grass")->mainTexture);
    // Has to follow the loads above: it looks for the warning that a fallback to a recipe leaves
    // in the log, the same phrase the next test expects to find.
    EXPECT_FALSE(app.log().contains(LogLevel::Warning, "made from its recipe")) << "every asset came from its file";
}

TEST(ArtPipeline, AHandMadeFileInPlaceOfAGeneratedOneIsUsedAsItIs) {
    test::TempDir assetsDir, profile;
    // A "hand-made" crate: another model's shape, in a colour no recipe uses.
    art::ModelRecipe handMade = art::makeModel("barrel");
    // Keeping one part and clearing its texture fixes what to expect below: a single piece, and no
    // image for writeModel to write.
    handMade.parts.resize(1);
    handMade.parts[0].material.color = Color(0.1f, 0.9f, 0.3f, 1);
    handMade.parts[0].material.texture.clear();
    writeModel(assetsDir.path(), "crate", handMade);
    // And a footstep that is a plain 300 Hz tone of 0.5 s.
    std::vector<float> tone(art::kSoundRate / 2);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(art::kTwoPi * 300.0f * art::timeOf(i));
    std::string error;
    const auto ogg = art::encodeVorbis(tone, art::kSoundRate, 0.4f, &error);
    ASSERT_FALSE(ogg.empty()) << error;
    // writeModel made only the models folder, so the sound's folder is created here before the
    // file is written.
    fs::create_directories(assetsDir.path() / "sounds" / "step");
    art::writeIfChanged(assetsDir.path() / "sounds" / "step" / "concrete.ogg", ogg);

    AssetFolder folder(assetsDir.path());
    App app(test::testOptions(profile.path()));
    auto& assets = content::ProceduralAssets::of(app);
    auto crate = assets.model("crate");
    ASSERT_TRUE(crate);
    ASSERT_EQ(crate->pieces.size(), 1u);
    // The count to match is the barrel part's, although the model was asked for as crate: the
    // content of the file decides, not its name.
    EXPECT_EQ(crate->pieces[0].mesh->vertices.size(), handMade.parts[0].mesh->vertices.size());
    EXPECT_NEAR(crate->pieces[0].material->color.g, 0.9f, 1e-6f);
    auto step = assets.step();
    ASSERT_TRUE(step);
    EXPECT_NEAR(step->length(), 0.5f, 0.01f);
    // Models and sounds the folder lacks are made from their recipes, and the log says so.
    EXPECT_TRUE(assets.model("barrel"));
    EXPECT_TRUE(assets.sound("explosion"));
    EXPECT_TRUE(app.log().contains(LogLevel::Warning, "model barrel made from its recipe"));
    EXPECT_TRUE(app.log().contains(LogLevel::Warning, "sound explosion made from its recipe"));
}

TEST(ArtPipeline, BrokenModelFilesAreRefusedWithAReason) {
    test::TempDir dir;
    const std::string good = art::gltfOf(art::makeModel("sandbags"), "../textures");
    struct Case {
        const char* what;
        std::string text;
    };
    // Replaces the first occurrence of `from` in the good file. If the generator stops writing
    // that exact text, the EXPECT fails, so a case cannot quietly test an unbroken file. Where the
    // search text stops just before a number, the old digits follow the new ones: a count of 24
    // becomes 9999924.
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    // The edits that change a count, a length or an index leave valid JSON, so refusing them takes
    // a check of the content and not just a parse. 1e999 is beyond the largest double, about
    // 1.8e308, so it cannot be read as a finite number.
    const std::vector<Case> cases = {
        {"not JSON", "{ this is not json"},
        {"no meshes", R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": []}], "scene": 0})"},
        {"an accessor past its buffer", edit("\"count\": ", "\"count\": 99999")},
        {"a buffer view past its buffer", edit("\"byteLength\": ", "\"byteLength\": 9999999")},
        {"a node naming a missing mesh", edit("\"mesh\": 0", "\"mesh\": 42")},
        {"a material out of range", edit("\"material\": 0", "\"material\": 7")},
        {"a non-finite transform", edit("\"name\": \"Bags\"", "\"name\": \"Bags\", \"translation\": [1e999, 0, 0]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.path() / "models" / "broken.gltf";
        // Each case overwrites the same file. Opening the stream truncates it, so nothing of a
        // longer earlier case is left behind.
        writeText(file, c.text);
        std::string error;
        EXPECT_FALSE(loadGltfModel(file, {}, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(loadGltfModel(dir.path() / "missing.gltf", {}, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

    // The game falls back to the recipe for a broken file.
    writeText(dir.path() / "models" / "crate.gltf", "{ broken");
    AssetFolder folder(dir.path());
    test::TempDir profile;
    App app(test::testOptions(profile.path()));
    auto crate = content::ProceduralAssets::of(app).model("crate");
    ASSERT_TRUE(crate);
    // The broken text holds no pieces at all, so a matching part count has to come from the
    // recipe.
    EXPECT_EQ(crate->pieces.size(), art::makeModel("crate").parts.size());
    EXPECT_TRUE(app.log().contains(LogLevel::Warning, "model crate made from its recipe"));
}

TEST(ArtPipeline, VorbisFilesRoundTripAndBrokenOnesAreRefused) {
    std::vector<float> tone(art::kSoundRate);
    // kSoundRate samples make one second, so the frequency in hertz is also the number of cycles
    // to count below.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.6f * std::sin(art::kTwoPi * 440.0f * art::timeOf(i));
    std::string error;
    const auto ogg = art::encodeVorbis(tone, art::kSoundRate, 0.4f, &error);
    ASSERT_FALSE(ogg.empty()) << error;
    auto clip = decodeOggClip("tone", ogg, 600, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), art::kSoundRate);
    EXPECT_NEAR(clip->length(), 1.0f, 0.01f);
    // The tone's pitch survives: 440 upward zero crossings a second.
    int crossings = 0;
    // A crossing is counted where a sample below zero is followed by one at or above it, which
    // happens once in each cycle. A clip decoded at half its pitch would give about 220. The slack
    // of 3 leaves room for coding loss and for partial cycles at the two ends.
    for (std::int64_t i = 1; i < clip->samples(); ++i) crossings += clip->sample(i - 1, 0) < 0 && clip->sample(i, 0) >= 0;
    EXPECT_NEAR(crossings, 440, 3);

    std::vector<unsigned char> noise(5000);
    // A fixed formula and not a random source, so each run tests the same bytes: values from 0 to
    // 250, starting 0, 138, 25, which is not the OggS marker an Ogg file begins with.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>(i * 7919 % 251);
    // These 60 bytes are the true start of the file, so the marker at the front is right and it is
    // the rest of the stream that is absent.
    const std::vector<unsigned char> truncated(ogg.begin(), ogg.begin() + 60);
    for (const auto& bytes : {noise, truncated, std::vector<unsigned char>{}}) {
        // Cleared each time, so that a reason left by the previous input cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(decodeOggClip("bad", bytes, 600, &error));
        EXPECT_FALSE(error.empty());
    }
    // A clip longer than the caller allows is refused rather than decoded whole.
    EXPECT_FALSE(decodeOggClip("long", ogg, 0.5f, &error));
    EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}

TEST(ArtPipeline, TheQualityLevelSetsTheTextureSize) {
    // Each pair is a quality level and the texture width expected at it. Each level gets a fresh
    // App and profile, and the level is set before the surface is asked for, so the result does
    // not depend on a texture made at another level.
    for (auto [level, size] : {std::pair{0, 64}, std::pair{3, 256}, std::pair{5, 512}}) {
        test::TempDir profile;
        App app(test::testOptions(profile.path()));
        QualitySettings::SetQualityLevel(app, level);
        auto t = content::ProceduralAssets::of(app).surface("Concrete")->mainTexture;
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), size) << QualitySettings::current(app).name;
    }
}

// A texture is a checkerboard when it has only a couple of colours.
int distinctColours(const Bitmap& b) {
    std::set<std::uint32_t> seen;
    // Takes four bytes a pixel, packs the first three into one number and leaves out the fourth,
    // so a difference in that one alone is not a new colour. Bytes 1, 2, 3 give 1 + 512 + 196608 =
    // 197121. The bound on i + 3 keeps an incomplete last pixel from being read past the end.
    for (std::size_t i = 0; i + 3 < b.pixels.size(); i += 4)
        seen.insert(b.pixels[i] | b.pixels[i + 1] << 8 | b.pixels[i + 2] << 16);
    return static_cast<int>(seen.size());
}

TEST(ArtPipeline, EverySurfaceIsTexturedNotCheckered) {
    test::TempDir profile;
    App app(test::testOptions(profile.path()));
    for (const std::string& tag : content::surfaceTags()) {
        auto m = content::ProceduralAssets::of(app).surface(tag);
        ASSERT_TRUE(m->mainTexture) << tag;
        EXPECT_GT(distinctColours(m->mainTexture->image()), 64) << tag;
        EXPECT_GT(m->worldTiling, 0.0f) << tag;
    }
}

TEST(MapPlans, ThePlanShowsFloorSpawnsAndPickupsAndTellsMapsApart) {
    // Holds whole pixel arrays, so two maps with identical plans would collapse into one entry and
    // fail the count at the end.
    std::set<std::vector<std::uint8_t>> plans;
    for (const content::MapDefinition& m : content::builtInMaps()) {
        SCOPED_TRACE(m.name);
        auto plan = content::pictures::mapPlan(m);
        ASSERT_EQ(plan->width(), content::pictures::kPlanWidth);
        const Bitmap& b = plan->image();
        int blue = 0, red = 0, gold = 0, floor = 0;
        const Color32 f(content::pictures::surfaceColor(m.floorSurface));
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                Color32 c = b.at(x, y);
                blue += c.b > 200 && c.r < 80;
                red += c.r > 200 && c.g < 80;
                gold += c.r > 230 && c.g > 180 && c.b < 60;
                // A floor pixel may be off by at most 3 in each channel: for a floor red of 100,
                // 97 to 103 pass. The subtraction is done in int, so a darker pixel gives a
                // negative difference and does not wrap.
                floor += std::abs(c.r - f.r) < 4 && std::abs(c.g - f.g) < 4 && std::abs(c.b - f.b) < 4;
            }
        // Works out to more than 5 pixels for each spawn: 8 spawns give 10 * 8 / 2 = 40, so at
        // least 41 blue pixels are needed.
        EXPECT_GT(blue, 10 * static_cast<int>(m.team1Spawns.size()) / 2);
        EXPECT_GT(red, 10 * static_cast<int>(m.team2Spawns.size()) / 2);
        EXPECT_GT(gold, 5);
        EXPECT_GT(floor, b.width * b.height / 5) << "most of the picture is the floor";
        plans.insert(b.pixels);
    }
    EXPECT_EQ(plans.size(), content::builtInMaps().size());
}

TEST(MapData, TheShippedMapsAreMadeForTwoToThirtyPlayersAndHaveTheirOwnLook) {
    const auto& maps = content::builtInMaps();
    ASSERT_GE(maps.size(), 4u);
    int widest = 0;
    std::set<std::string> floors, ambiences;
    for (const content::MapDefinition& m : maps) {
        SCOPED_TRACE(m.name);
        EXPECT_GE(m.minPlayers, 2);
        EXPECT_LE(m.maxPlayers, 30);
        // No map may go above 30 and the largest must equal 30 at the end, so at least one map has
        // to take the full number.
        widest = std::max(widest, m.maxPlayers);
        EXPECT_GE(m.props.size(), 10u) << "cover made of the modular props";
        for (const content::MapProp& p : m.props) EXPECT_FALSE(art::makeModel(p.model).parts.empty()) << p.model;
        floors.insert(m.floorSurface);
        ambiences.insert(m.ambience);
        EXPECT_FALSE(art::makeSound("ambience/" + m.ambience, {}).empty()) << m.ambience;
    }
    EXPECT_EQ(widest, 30);
    // The set drops repeats, so equal sizes mean that no two maps share a floor surface. Ambiences
    // may repeat as long as three different ones remain.
    EXPECT_EQ(floors.size(), maps.size()) << "each map has its own ground";
    EXPECT_GE(ambiences.size(), 3u);

    std::string error;
    // The four texts share the same fields and differ only in the last entry: a player range of 1
    // to 40, a sky colour component of 2, a prop with an empty model name, and a position of
    // 1e999. A refusal has to give an empty list of maps together with a reason.
    for (const char* bad : {R"({"maps": [{"name": "A", "buildIndex": 7, "floor": [10, 10], "overviewCamera": {"pos": [0, 1, 0], "euler": [0, 0, 0]},
                              "spawns": {"team1": [[0, 0, 0]], "team2": [[1, 0, 0]]}, "players": [1, 40]}]})",
                            R"({"maps": [{"name": "A", "buildIndex": 7, "floor": [10, 10], "overviewCamera": {"pos": [0, 1, 0], "euler": [0, 0, 0]},
                              "spawns": {"team1": [[0, 0, 0]], "team2": [[1, 0, 0]]}, "sky": {"zenith": [2, 0, 0]}}]})",
                            R"({"maps": [{"name": "A", "buildIndex": 7, "floor": [10, 10], "overviewCamera": {"pos": [0, 1, 0], "euler": [0, 0, 0]},
                              "spawns": {"team1": [[0, 0, 0]], "team2": [[1, 0, 0]]}, "props": [{"model": "", "pos": [0, 0, 0]}]}]})",
                            R"({"maps": [{"name": "A", "buildIndex": 7, "floor": [10, 10], "overviewCamera": {"pos": [0, 1, 0], "euler": [0, 0, 0]},
                              "spawns": {"team1": [[0, 0, 0]], "team2": [[1, 0, 0]]}, "props": [{"model": "crate", "pos": [0, 1e999, 0]}]}]})"}) {
        error.clear();
        EXPECT_TRUE(content::parseMaps(bad, &error).empty()) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace bm
