// HTTP requests against a local server that the test starts on the loopback interface.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/core/App.h"
#include "platform/gui/ui/Image.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Texture.h"
#include "platform/web/SpriteFactory.h"
#include "platform/web/WebRequest.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Makes a blue picture with one red pixel as a marker. Bitmap rows count from the top, so the
// bottom row is h - 1.
std::string png(int w, int h) {
    Bitmap b(w, h, Color32(0, 0, 255, 255));
    b.set(0, h - 1, Color32(255, 0, 0, 255));  // the lower-left pixel is red
    auto bytes = b.encodePng();
    return std::string(bytes.begin(), bytes.end());
}

// An HTTP server on its own thread that lives as long as the object. The constructor returns only
// once the server is running, so a test can send requests straight away.
class LocalServer {
public:
    LocalServer() {
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& r) {
            // Answers after about 3 seconds, but looks at stopping_ every 100 ms so that shutting
            // down doesn't have to wait for the full delay.
            for (int i = 0; i < 30 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            r.set_content("late", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& r) { r.set_content(std::string(300000, 'x'), "text/plain"); });
        server_.Get("/avatar.png", [](const httplib::Request&, httplib::Response& r) { r.set_content(png(184, 184), "image/png"); });
        server_.Get("/small.png", [](const httplib::Request&, httplib::Response& r) { r.set_content(png(100, 100), "image/png"); });
        server_.Get("/huge.png", [](const httplib::Request&, httplib::Response& r) { r.set_content(png(3000, 8), "image/png"); });
        server_.Get("/broken.png", [](const httplib::Request&, httplib::Response& r) {
            // 60 bytes keep the PNG signature and header chunk, which take 33, but cut off the
            // picture data, so the size can be read while decoding must fail.
            r.set_content(png(64, 64).substr(0, 60), "image/png");
        });
        // The system picks a free port, so parallel runs don't collide. Binding comes before the
        // thread starts because url() needs the port number.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        // The order matters: the flag releases a handler still in /slow, stop() makes the
        // listening call return, and only then can join() finish. Destroying a thread that was not
        // joined would end the program.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

struct WebFixture : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    LocalServer server;

    // Runs frames until the request is done; returns how many frames that took.
    int framesUntilDone(const WebRequest& r) {
        int frames = 0;
        // The cap keeps a request that never finishes from hanging the test run; callers check
        // isDone() afterwards to tell the two endings apart.
        while (!r.isDone() && frames < 3000) {
            app.frame(0.016f);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }
};

TEST_F(WebFixture, OutcomesOfRequests) {
    // A code of 0 means that the response code is not checked, and an empty body likewise skips
    // the text comparison. The /slow case sets a time limit far below the server's delay, and /big
    // allows 100000 bytes for an answer of 300000.
    struct Case {
        std::string path;
        WebRequestOptions options;
        long code;
        std::string errorPart;  // empty: success
        std::string body;
    } cases[] = {
        {"/ok", {}, 200, "", "hello"},
        {"/missing", {}, 404, "HTTP 404", ""},
        {"/slow", {0.3, 1 << 20}, 0, "timed out", ""},
        {"/big", {5.0, 100000}, 200, "exceeds the limit", ""},
    };
    for (const Case& c : cases) {
        WebRequest r = WebRequest::Get(app, server.url(c.path), c.options);
        // Even a quick answer must not show before a frame has run.
        EXPECT_FALSE(r.isDone());
        framesUntilDone(r);
        ASSERT_TRUE(r.isDone()) << c.path;
        if (c.errorPart.empty()) {
            EXPECT_EQ(r.error(), "") << c.path;
        } else {
            EXPECT_NE(r.error().find(c.errorPart), std::string::npos) << c.path << ": " << r.error();
        }
        if (c.code) {
            EXPECT_EQ(r.responseCode(), c.code) << c.path;
        }
        if (!c.body.empty()) {
            EXPECT_EQ(r.text(), c.body);
        }
        // Holds for the oversized answer too: the request fails, and what it keeps stays within
        // the limit.
        EXPECT_LE(r.data().size(), c.options.maxBodyBytes);
    }
}

TEST_F(WebFixture, RefusedSchemesFinishWithAnErrorAndSendNothing) {
    for (std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x"}) {
        WebRequest r = WebRequest::Get(app, url);
        // A refusal is reported through the request object like any other failure, so the caller
        // needs no separate path for it.
        framesUntilDone(r);
        ASSERT_TRUE(r.isDone());
        EXPECT_NE(r.error().find("refused"), std::string::npos) << url;
        EXPECT_TRUE(r.data().empty());
    }
}

// Downloads a picture in a routine and cuts a sprite from it, while Update counts the frames that
// pass meanwhile. url must be set before the first frame, because Start launches the routine that
// reads it.
class Downloader : public Component {
public:
    std::string url;
    int framesWaited = 0;
    bool finished = false;
    std::string error;
    Sprite sprite;
    void Update() override {
        if (!finished) ++framesWaited;
    }
    void Start() override { StartCoroutine(Run()); }
    Routine Run() {
        WebRequest r = WebRequest::Get(app(), url);
        // Suspends the routine until the request is done, while the app's frames go on. r is a
        // local of the routine and so stays alive across the wait.
        co_await r;
        error = r.error();
        // No check of the error is needed first: a failed download, an undecodable picture or one
        // smaller than the 140 x 140 cut yields a sprite that is not valid.
        sprite = SpriteFactory::Create(r.texture(), {0, 0, 140, 140}, {0, 0});
        // The Image is optional; the slow-request test adds a Downloader without one.
        if (auto* image = GetComponent<Image>()) image->sprite = sprite;
        finished = true;
    }
};

TEST_F(WebFixture, RoutineAwaitsASlowRequestWhileFramesGoOn) {
    auto& d = app.createObject("Slow").AddComponent<Downloader>();
    d.url = server.url("/slow");
    // Twenty frames with 5 ms pauses take roughly 100 ms, well within the server's 3 second delay,
    // so the request is still open at the checks.
    for (int i = 0; i < 20; ++i) {
        app.frame(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(d.finished);
    EXPECT_EQ(d.framesWaited, 20);  // every frame ran while the request was out
}

TEST_F(WebFixture, PictureDownloadCutsTheLowerLeftCornerOrNothing) {
    struct Case {
        // Only the 184 x 184 picture can supply a 140 x 140 cut. The others are too small, 3000
        // wide but just 8 high, cut short, or plain text.
        std::string path;
        bool sprite;
    } cases[] = {{"/avatar.png", true}, {"/small.png", false}, {"/huge.png", false}, {"/broken.png", false}, {"/ok", false}};
    for (const Case& c : cases) {
        GameObject& g = app.createObject("Avatar " + c.path);
        g.AddComponent<Image>();
        auto& d = g.AddComponent<Downloader>();
        d.url = server.url(c.path);
        for (int i = 0; i < 3000 && !d.finished; ++i) {
            app.frame(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(d.finished) << c.path;
        EXPECT_EQ(g.GetComponent<Image>()->sprite.valid(), c.sprite) << c.path;
        if (c.sprite) {
            // 140 and not 184: the sprite's texture holds the cut piece, not the whole download.
            EXPECT_EQ(d.sprite.texture.width, 140);
            auto tex = Texture::find(d.sprite.texture.id);
            ASSERT_TRUE(tex);
            // Texture rows count from the bottom, so (0, 0) is the red marker. A cut from the top
            // or a flipped picture would give blue, with r at 0.
            EXPECT_FLOAT_EQ(tex->GetPixel(0, 0).r, 1.0f);  // the source's lower-left pixel
            EXPECT_EQ(d.sprite.pivot, Vector2(0, 0));
        }
    }
}

}  // namespace
}  // namespace bm
