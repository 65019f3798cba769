/*
 * Turns a share request into a command line for the mail composer and reports the outcome through
 * the completion. Share() first drops a link or file that cannot be used, then records what is
 * left, and only then decides whether to launch. Whichever way it goes, the completion travels
 * through the web system's main-thread queue, so it never runs inside Share() itself.
 */
#include "platform/web/ShareSheet.h"

#include "platform/core/App.h"
#include "platform/web/ProcessLauncher.h"
#include "platform/web/UrlOpener.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebSystem.h"

namespace bm {
namespace {

struct ShareState {
    std::vector<ShareRequest> shared;
    std::string program = "xdg-email";
    // -1 follows the App's mode, 0 never launches and 1 launches even in a headless App.
    int launch = -1;
};

}  // namespace

const char* shareResultName(ShareResult r) {
    switch (r) {
    case ShareResult::Shared: return "Shared";
    case ShareResult::NotShared: return "NotShared";
    case ShareResult::Unknown: break;
    }
    return "Unknown";
}

void ShareSheet::Share(App& app, const ShareRequest& in, Completion onComplete) {
    auto& st = app.state<ShareState>();
    ShareRequest req = in;
    if (!req.url.empty()) {
        if (std::string why = UrlOpener::check(req.url); !why.empty()) {
            app.log().warning("share: left out the link " + redactUrl(req.url) + ": " + why);
            req.url.clear();
        }
    }
    if (!req.file.empty() && !std::filesystem::exists(req.file)) {
        app.log().warning("share: the file to share does not exist: " + req.file.string());
        req.file.clear();
    }
    // Recorded after the clean-up, so shared() lists requests without the link or file that was
    // dropped.
    st.shared.push_back(req);
    auto queue = WebSystem::of(app).mainQueue();
    bool launch = st.launch >= 0 ? st.launch == 1 : !app.options().headless;
    if (!launch) {
        queue->post([onComplete] {
            if (onComplete) onComplete(ShareResult::Shared, "recorded");
        });
        return;
    }
    std::string body = req.text;
    // The newline only separates: text "Hi" gives "Hi", a line break and the link, while an empty
    // text gives the link alone.
    if (!req.url.empty()) body += (body.empty() ? "" : "\n") + req.url;
    std::vector<std::string> argv = {st.program, "--utf8"};
    if (!req.subject.empty()) argv.insert(argv.end(), {"--subject", req.subject});
    if (!body.empty()) argv.insert(argv.end(), {"--body", body});
    if (!req.file.empty()) argv.insert(argv.end(), {"--attach", std::filesystem::absolute(req.file).string()});
    // A composer set as "/opt/bin/mailer" is reported as "mailer".
    std::string target = std::filesystem::path(st.program).filename().string();
    std::string error;
    bool started = ProcessLauncher::spawn(argv, queue,
                                          [onComplete, target](int code) {
                                              if (onComplete) onComplete(code == 0 ? ShareResult::Shared : ShareResult::NotShared, target);
                                          },
                                          &error);
    if (!started) {
        app.log().error("share: " + error);
        // spawn() does not call its exit callback when the start fails, so the completion has to
        // be posted here or the caller would wait forever.
        queue->post([onComplete] {
            if (onComplete) onComplete(ShareResult::NotShared, "");
        });
    }
}

const std::vector<ShareRequest>& ShareSheet::shared(App& app) { return app.state<ShareState>().shared; }
void ShareSheet::setComposer(App& app, std::string program) { app.state<ShareState>().program = std::move(program); }
void ShareSheet::setLaunch(App& app, bool launch) { app.state<ShareState>().launch = launch ? 1 : 0; }

}  // namespace bm
