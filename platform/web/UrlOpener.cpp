/*
 * Checks a web address and passes it to the desktop's opener. OpenURL() puts every address through
 * check() before anything is recorded or started, and a refusal ends there with a warning. Log
 * lines carry only the redacted form, while the opener gets the full address.
 */
#include "platform/web/UrlOpener.h"

#include <cctype>

#include "platform/core/App.h"
#include "platform/web/ProcessLauncher.h"
#include "platform/web/WebSystem.h"

namespace bm {
namespace {

struct OpenerState {
    std::vector<std::string> opened;
    std::string program = "xdg-open";
    int launch = -1;  // -1: decided by the App's mode
};

bool lowerStarts(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

std::string UrlOpener::check(std::string_view url) {
    std::size_t hostStart = 0;
    if (lowerStarts(url, "https://")) hostStart = 8;
    else if (lowerStarts(url, "http://")) hostStart = 7;
    else return "only http and https addresses are opened";
    if (url.size() > 4096) return "address too long";
    for (char ch : url) {
        // Bytes above 0x7F would be negative in a signed char and fail the test below as control
        // characters; as unsigned they pass.
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return "address contains whitespace or control characters";
        if (std::string_view("`$;|<>\\\"'{}").find(ch) != std::string_view::npos)
            return "address contains characters a shell would interpret";
    }
    std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string_view host = url.substr(hostStart, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - hostStart);
    if (host.empty() || host[0] == '-') return "address has no host";
    return {};
}

bool UrlOpener::OpenURL(App& app, const std::string& url) {
    auto& st = app.state<OpenerState>();
    if (std::string why = check(url); !why.empty()) {
        app.log().warning("open-url: refused " + redactUrl(url) + ": " + why);
        return false;
    }
    // Recorded before the launch, so an address stays in opened() even when the opener fails to
    // start.
    st.opened.push_back(url);
    bool launch = st.launch >= 0 ? st.launch == 1 : !app.options().headless;
    if (!launch) {
        app.log().info("open-url: " + redactUrl(url) + " (recorded, no desktop)");
        return true;
    }
    std::string error;
    Log* log = &app.log();
    std::string shown = redactUrl(url);
    // A true result only means the opener started; its exit code arrives later and a failure is
    // just logged.
    bool ok = ProcessLauncher::spawn({st.program, url}, WebSystem::of(app).mainQueue(),
                                     [log, shown](int code) {
                                         if (code != 0) log->warning("open-url: the opener failed for " + shown);
                                     },
                                     &error);
    if (!ok) app.log().error("open-url: " + error);
    return ok;
}

const std::vector<std::string>& UrlOpener::opened(App& app) { return app.state<OpenerState>().opened; }
void UrlOpener::setOpener(App& app, std::string program) { app.state<OpenerState>().program = std::move(program); }
void UrlOpener::setLaunch(App& app, bool launch) { app.state<OpenerState>().launch = launch ? 1 : 0; }

}  // namespace bm
