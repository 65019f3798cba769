// Cost of the GUI passes for the heaviest screens: the in-room scoreboard (a window with a scroll view
// of player rows) and plain text measurement.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gui/Gui.h"
#include "platform/input/Input.h"

namespace bm {
namespace {

// Times whole scoreboard frames, the measuring of one string, and the building of a font atlas.
// The scoreboard is declared anew on each call, and BM_ScoreboardFrame calls it once for Layout
// and once for Repaint; both passes must declare the same controls in the same order, so the
// player count stays fixed within a run. The scroll position lives in the caller and survives from
// pass to pass.
void scoreboard(Gui& g, int players, Vector2& scroll) {
    using L = GuiLayout;
    g.Window(0, Rect(600, 300, 650, 250), [&](int) {
        GuiLayout& l = g.layout();
        l.Space(10);
        scroll = l.BeginScrollView(scroll, {L::Width(880), L::Height(400)});
        for (int i = 0; i < players; ++i) {
            // Every Begin needs its End, the row's before the scroll view's.
            l.BeginHorizontal(g.style("box"));
            l.Label("Player " + std::to_string(i), {L::Width(150)});
            l.Label("Kills: " + std::to_string(i * 3), {L::Width(115)});
            l.Label("Deaths: " + std::to_string(i), {L::Width(115)});
            l.FlexibleSpace();
            l.Label("Ping: 42");
            l.EndHorizontal();
        }
        l.EndScrollView();
    }, "Room: bench | Game Mode: TDM");
}

void BM_ScoreboardFrame(benchmark::State& state) {
    Input input;
    // The window spans x 600 to 1250 and y 300 to 550, so it lies wholly on this screen.
    input.pushScreenSize(1920, 1080);
    Gui gui(input);
    Vector2 scroll;
    const int players = static_cast<int>(state.range(0));
    for (auto _ : state) {
        input.beginFrame(0.016f);
        gui.beginFrame();
        for (EventType pass : {EventType::Layout, EventType::Repaint}) {
            gui.beginPass(pass);
            gui.beginCall(0);
            scoreboard(gui, players, scroll);
            gui.endCall();
            gui.endPass();
        }
        benchmark::DoNotOptimize(gui.drawList().size());
    }
    // An item is one row per frame, not per pass: 30 players count as 30 although each row is
    // declared twice.
    state.SetItemsProcessed(state.iterations() * players);
}
BENCHMARK(BM_ScoreboardFrame)->Arg(8)->Arg(30);

void BM_MeasureText(benchmark::State& state) {
    auto font = Font::load(Font::kDefaultPath);
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    const std::string text = "Player 123 [AWP] Player 456";
    for (auto _ : state) benchmark::DoNotOptimize(font->measure(text, 13));
    // The string has 27 characters, so each call counts as 27 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_MeasureText);

void BM_BakeAtlas(benchmark::State& state) {
    for (auto _ : state) {
        // A new font each time means no atlas is left over from the previous iteration; the figure
        // therefore includes loading.
        auto font = Font::load(Font::kDefaultPath);
        if (!font) {
            state.SkipWithError("no font");
            return;
        }
        benchmark::DoNotOptimize(font->atlas(26).width);
    }
}
BENCHMARK(BM_BakeAtlas)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bm
