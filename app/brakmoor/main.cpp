// brakmoor: the game's command line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "app/brakmoor/DemoCommand.h"
#include "app/brakmoor/MatchCommand.h"
#include "app/brakmoor/MatchProgress.h"
#include "content/bots/BotMatch.h"
#include "content/Content.h"
#include "content/Game.h"
#include "frontend/DesktopSettings.h"
#include "server/EmbeddedServer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/App.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"

namespace {

// SIGINT, SIGTERM and SIGHUP end the game the way its own quit does: the frame loop stops after
// the frame in progress and the App flushes the stores as it closes. The handler only sets a flag.
volatile std::sig_atomic_t gStopSignal = 0;

void onStopSignal(int signal) { gStopSignal = signal; }

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a paced sleep ends at once
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

struct PlayOptions {
    bool headless = false;
    int width = 1280;
    int height = 720;
    std::string screenshot;
    int frames = 0;  // 0: until the game quits
    double dt = 1.0 / 60.0;
    std::string profile;
    std::uint64_t seed = 1;
    bool realtime = false;
    bool lobby = false;  // start in the multiplayer lobby instead of the main menu
    std::string server;  // HOST:PORT of a room server; empty: an embedded one
    bool sizeGiven = false;  // --width or --height given: the stored window size is not restored
    std::string demo;        // a demo file to replay instead of the menu
    double speed = 1;        // the replay's speed at its start
};

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// With no one to see a menu, the game shows what a person can follow in a terminal: a bot match
// on the embedded server (or the one given), its kill feed, clock and scores as they happen, and
// the score table at the end.
int watchBotMatch(const PlayOptions& o) {
    bm::content::BotMatchOptions mo;
    mo.bots = 6;
    mo.mode = "TDM";
    mo.roundDuration = 90;
    mo.rounds = 1;
    mo.seed = o.seed;
    mo.server = o.server;
    bm::content::BotMatch match(mo);
    std::string error;
    if (!match.start(&error)) {
        std::cerr << "brakmoor: cannot start the bot match: " << error << "\n";
        return 1;
    }
    std::cout << "brakmoor: a bot match of " << mo.bots << " bots, team deathmatch on " << match.options().map << ", "
              << mo.roundDuration << " s (Ctrl-C ends it; brakmoor match --help for other matches)" << std::endl;
    bm::MatchProgress progress(std::cout, bm::isTerminal(STDOUT_FILENO));
    bm::content::BotMatchReport report = match.run([&] {
        progress.update(match);
        return !gStopSignal;  // Ctrl-C ends the match after this frame, with the scores so far
    });
    progress.finish();
    if (gStopSignal) std::cout << "brakmoor: interrupted; the scores so far:\n";
    std::cout << "\n" << bm::scoreTable(report) << std::flush;
    return gStopSignal ? 130 : report.completed ? 0 : 1;
}

int play(const PlayOptions& o) {
    bm::AppOptions ao;
    ao.name = "brakmoor";
    ao.headless = o.headless;
    ao.screenWidth = o.width;
    ao.screenHeight = o.height;
    ao.seed = o.seed;
    if (!o.profile.empty()) ao.profileDir = std::filesystem::path(o.profile);
    // The game plays through a room server: the one given, or one started here. It outlives the App.
    std::unique_ptr<bm::server::EmbeddedServer> embedded;
    std::string address = o.server;
    if (address.empty()) {
        std::string error;
        embedded = bm::server::EmbeddedServer::startEnet({}, &error);
        if (!embedded) {
            std::cerr << "brakmoor: cannot start the embedded room server: " << error << "\n";
            return 1;
        }
        address = embedded->address();
        std::cout << "brakmoor: embedded room server on " << address << "\n";
    }
    bm::App app(ao);
    app.log().setEchoLevel(bm::LogLevel::Warning);
    bm::content::installGame(app, address);
    bm::DesktopSettings::load(app).apply(app);  // the player's mouse and FPS-counter settings
    if (!o.sizeGiven && !o.headless) bm::DesktopSettings::restoreScreen(app);  // the last run's window
    const char* what = o.lobby ? "the lobby" : "the main menu";
    if (!o.headless) {
        std::string why;
        bm::RenderOptions ro;
        ro.vsync = bm::DesktopSettings::load(app).vsync;
        if (!bm::installRenderer(app, ro, &why)) {
            std::cerr << "brakmoor: cannot open the window: " << why << " (use --headless to run without one)\n";
            return 1;
        }
        std::cout << "brakmoor: running " << what << " in a " << app.screen().width << " x " << app.screen().height << " window\n";
    } else {
        std::cout << "brakmoor: running " << what << " headless (frame step " << o.dt << " s)\n";
    }
    bm::installAudio(app);
    app.LoadSceneNow(o.lobby ? bm::content::kLobbyBuildIndex : bm::content::kMenuBuildIndex);
    // A window plays in real time: each frame advances the game by the real time since the one
    // before, and the player's frame cap (and vsync, in the swap) sets how often frames come.
    // --realtime paces a headless run at --dt; a run with a screenshot steps by --dt as fast as it can.
    const bool window = !o.headless && o.screenshot.empty() && !o.realtime;
    const bool paced = o.realtime || window;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int i = 0; (o.frames == 0 || i < o.frames) && !app.quitRequested() && !gStopSignal; ++i) {
        const auto began = Clock::now();
        double dt = o.dt;
        if (window && i > 0) dt = std::clamp(std::chrono::duration<double>(began - last).count(), 0.0005, 0.25);
        last = began;
        app.frame(static_cast<float>(dt));
        if (!paced || gStopSignal) continue;
        const double interval = window ? bm::DesktopSettings::frameInterval(app) : o.dt;
        if (interval > 0) std::this_thread::sleep_until(began + std::chrono::duration<double>(interval));
    }
    if (gStopSignal) std::cout << "brakmoor: signal " << gStopSignal << " received; saving and closing\n";
    if (!o.headless) bm::DesktopSettings::rememberScreen(app);
    std::cout << "brakmoor: stopped after " << app.time().frameCount << " frames, " << app.time().time << " game seconds\n";
    if (!o.screenshot.empty()) {
        if (!bm::ScreenCapture::CaptureScreenshot(app, o.screenshot)) {
            std::cerr << "brakmoor: cannot write the screenshot " << o.screenshot << "\n";
            return 1;
        }
        std::cout << "brakmoor: wrote " << o.screenshot << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Brakmoor: an online first-person shooter"};
    cli.set_version_flag("--version", "brakmoor " BM_VERSION);
    cli.set_help_all_flag("--help-all", "Print the help of every command and exit");
    cli.require_subcommand(1);

    PlayOptions po;
    auto* playCmd = cli.add_subcommand(
        "play", "Play the game in a window from its main menu; with no display (or --headless without --frames), "
                "watch a bot match in the terminal");
    playCmd->add_flag("--headless", po.headless, "Run without a window");
    CLI::Option* widthOption = playCmd->add_option("--width", po.width, "Window width in pixels")->check(CLI::Range(64, 7680));
    CLI::Option* heightOption =
        playCmd->add_option("--height", po.height, "Window height in pixels")->check(CLI::Range(64, 4320));
    playCmd->add_option("--screenshot", po.screenshot, "After the last frame, write what the screen shows to this PNG file");
    playCmd->add_option("--frames", po.frames, "Stop after this many frames (0: until the game quits)")->check(CLI::Range(0, 100000000));
    playCmd->add_option("--dt", po.dt, "Seconds per frame")->check(CLI::Range(0.001, 0.5));
    playCmd->add_option("--profile", po.profile, "Profile directory (default: $XDG_DATA_HOME/brakmoor)");
    playCmd->add_option("--seed", po.seed, "Seed of the random source");
    playCmd->add_flag("--realtime", po.realtime, "Pace frames in real time");
    playCmd->add_flag("--lobby", po.lobby, "Start in the multiplayer lobby (rooms, bots' matches) instead of the main menu");
    playCmd->add_option("--server", po.server, "Room server HOST:PORT (default: one embedded in the game)");
    playCmd->add_option("--demo", po.demo, "Replay this demo file (a recorded room) instead of the menu")
        ->check(CLI::ExistingFile);
    playCmd->add_option("--speed", po.speed, "With --demo: the replay's speed at its start, 0.25 to 8")
        ->check(CLI::Range(0.25, 8.0));

    bm::MatchCommand matchCmd(cli);
    bm::DemoCommand demoCmd(cli);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        cli.exit(e);
        return 2;
    }
    installStopSignals();
    if (*playCmd) {
        if (!po.screenshot.empty() && po.frames == 0) {
            std::cerr << "brakmoor: --screenshot needs --frames N\n";
            return 2;
        }
        if (!po.demo.empty()) {
            if (!po.headless && !haveDisplay()) {
                std::cerr << "brakmoor: no display for the replay (brakmoor demo replay FILE replays without one)\n";
                return 1;
            }
            bm::DemoWindowOptions wo;
            wo.headless = po.headless;
            wo.width = po.width;
            wo.height = po.height;
            wo.frames = po.frames;
            wo.dt = po.dt;
            wo.screenshot = po.screenshot;
            wo.seed = po.seed;
            wo.speed = po.speed;
            wo.stop = [] { return gStopSignal != 0; };
            return bm::playDemo(po.demo, wo, std::cout, std::cerr);
        }
        // Headless with nothing asked of it, or with no display to open a window on, the game
        // plays a bot match in the terminal instead of a menu no one sees.
        if (!po.headless && !haveDisplay()) {
            std::cout << "brakmoor: no display: playing a bot match headless" << std::endl;
            return watchBotMatch(po);
        }
        if (po.headless && po.frames == 0) return watchBotMatch(po);
        po.sizeGiven = widthOption->count() > 0 || heightOption->count() > 0;
        return play(po);
    }
    if (matchCmd.selected()) {
        matchCmd.stopWhen([] { return gStopSignal != 0; });
        return matchCmd.run(std::cout, std::cerr, bm::isTerminal(STDERR_FILENO) ? &std::cerr : nullptr);
    }
    if (demoCmd.selected()) return demoCmd.run(std::cout, std::cerr);
    return 2;
}
