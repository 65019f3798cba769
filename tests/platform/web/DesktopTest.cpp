// Opening web addresses and sharing go to desktop helpers without a shell; recorders stand in for
// the helpers and write down the arguments they were given.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/App.h"
#include "platform/web/ShareSheet.h"
#include "platform/web/UrlOpener.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Gives each test its own app and a temporary directory that holds both the helper scripts and
// what they write. dir is declared before app because the app is built with its path, and it is
// also removed after the app is gone.
struct DesktopFixture : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};

    // A helper that writes each argument on its own line (NUL-free) and exits with `code`.
    std::string recorder(const std::string& name, int code) {
        auto script = dir.path() / name;
        // The "--" line after each argument shows where it ends, since an argument may itself
        // contain line breaks. The stream is a temporary, so the script is written out and closed
        // at the end of this statement, before anything can run it.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"" << (dir.path() / (name + ".args")).string()
                              << "\"\nexit " << code << "\n";
        // The helper is started directly and not through a shell command line, so the file itself
        // must be executable.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script.string();
    }
    // Keeps running frames while it waits for the helper's output file, for at most 500 rounds of
    // 5 ms or more. If the file never appears the result is an empty string, which fails the
    // caller's comparison.
    std::string readArgs(const std::string& name) {
        auto file = dir.path() / (name + ".args");
        for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
            app.frame(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(DesktopFixture, UnsafeOrForeignAddressesAreRefusedAndNothingRuns) {
    UrlOpener::setLaunch(app, true);
    // A working helper is installed on purpose: if an address slipped through, opener.args would
    // appear and the test would notice.
    UrlOpener::setOpener(app, recorder("opener", 0));
    // The list covers foreign schemes, a missing host, a host that starts with a hyphen and could
    // pass for an option, characters with a meaning to a shell, a line break and leading blanks.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "http://", "https://-oProxy=x",
                            "https://example.com/;rm -rf ~", "https://example.com/$(id)", "https://example.com/`id`",
                            "https://example.com/a|b", "https://example.com/\"x", "https://example.com/a\nb", "mailto:a@b.c",
                            "  https://example.com/"}) {
        EXPECT_FALSE(UrlOpener::OpenURL(app, url)) << url;
    }
    // Gives a launch that was put off to a later frame the chance to show up before the checks.
    app.frames(5, 0.016f);
    EXPECT_TRUE(UrlOpener::opened(app).empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "opener.args"));
    EXPECT_TRUE(app.log().contains(LogLevel::Warning, "open-url: refused file:///etc/passwd"));
}

TEST_F(DesktopFixture, SafeAddressReachesTheOpenerAsOneArgument) {
    UrlOpener::setLaunch(app, true);
    UrlOpener::setOpener(app, recorder("opener", 0));
    // The & would split a shell command in two and the ? is a wildcard there. A single "--" in the
    // output proves that the address arrived whole, as one argument.
    const std::string url = "https://example.com/invite?id=7&ref=menu";
    ASSERT_TRUE(UrlOpener::OpenURL(app, url));
    EXPECT_EQ(readArgs("opener"), url + "\n--\n");
}

TEST_F(DesktopFixture, HeadlessAppsRecordAddressesInsteadOfOpeningThem) {
    // Launching is not switched on here, so the address is only noted. It is kept exactly as
    // given, and the upper-case scheme is accepted.
    EXPECT_TRUE(UrlOpener::OpenURL(app, "HTTPS://Example.com/privacy"));
    ASSERT_EQ(UrlOpener::opened(app).size(), 1u);
    EXPECT_EQ(UrlOpener::opened(app)[0], "HTTPS://Example.com/privacy");
}

TEST_F(DesktopFixture, ShareHandsFileSubjectTextAndLinkToTheComposer) {
    ShareSheet::setLaunch(app, true);
    ShareSheet::setComposer(app, recorder("composer", 0));
    auto file = dir.path() / "brakmoor-shared.png";
    std::ofstream(file) << "png";
    std::string result, target;
    int completions = 0;
    ShareSheet::Share(app, {file, "Brakmoor", "Play Now", "https://example.com/store"},
                      [&](ShareResult r, const std::string& t) {
                          result = shareResultName(r);
                          target = t;
                          ++completions;
                      });
    // Text and link share one --body argument, joined by a line break, whereas the file follows
    // --attach as an argument of its own.
    EXPECT_EQ(readArgs("composer"), "--utf8\n--\n--subject\n--\nBrakmoor\n--\n--body\n--\nPlay Now\nhttps://example.com/store\n--\n--attach\n--\n" +
                                        file.string() + "\n--\n");
    // The arguments can be read before the helper's exit has been noticed, so more frames are run
    // until the completion arrives.
    for (int i = 0; i < 500 && completions == 0; ++i) {
        app.frame(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, "Shared");
    // The target handed to the completion is the helper's file name without its directory.
    EXPECT_EQ(target, "composer");
}

TEST_F(DesktopFixture, ShareCompletionReportsFailuresAndHeadlessRecords) {
    // Three outcomes: launching off, which counts as shared with the target "recorded"; a helper
    // that does not exist, which leaves the target empty; and a helper that runs but exits with 3,
    // which is still named as the target.
    struct Case {
        bool launch;
        std::string composer;
        std::string result, target;
    } cases[] = {
        {false, "", "Shared", "recorded"},
        {true, "/nonexistent/xdg-email", "NotShared", ""},
        {true, "failing", "NotShared", "failing"},
    };
    for (const Case& c : cases) {
        ShareSheet::setLaunch(app, c.launch);
        // "failing" is only a marker in the table. The real script has to be written into this
        // test's directory, so its path is not known there.
        if (c.composer == "failing") ShareSheet::setComposer(app, recorder("failing", 3));
        else if (!c.composer.empty()) ShareSheet::setComposer(app, c.composer);
        std::string result, target;
        int completions = 0;
        // A link that is not http or https is left out of the share.
        ShareSheet::Share(app, {{}, "Brakmoor", "Play Now", "javascript:alert(1)"}, [&](ShareResult r, const std::string& t) {
            result = shareResultName(r);
            target = t;
            ++completions;
        });
        // Callers may rely on Share returning before their completion runs, even when the helper
        // can't be started.
        EXPECT_EQ(completions, 0) << "completion runs on a later frame";
        for (int i = 0; i < 500 && completions == 0; ++i) {
            app.frame(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(completions, 1) << c.composer;
        EXPECT_EQ(result, c.result) << c.composer;
        EXPECT_EQ(target, c.target) << c.composer;
        // The share is recorded in all three cases, failed ones included, and the dropped link
        // shows as an empty url.
        EXPECT_EQ(ShareSheet::shared(app).back().url, "");
    }
}

}  // namespace
}  // namespace bm
