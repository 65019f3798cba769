#pragma once
// One HTTP GET, sent on the web system's worker thread. A routine waits for it without blocking
// the frame loop:
//     WebRequest req = WebRequest::Get(app(), url);
//     co_await req;
//     if (req.error().empty()) use(req.text());
// The result is handed to the main thread at frame step 1 of a later frame; the awaiting routine
// resumes in that frame's routine step. error() is empty on success, names the HTTP status for
// answers of 400 and above ("HTTP 404"), and says what failed otherwise (timeout, connection,
// body too large, refused scheme).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Routine.h"

namespace bm {

class App;
class Texture;

struct WebRequestOptions {
    double timeoutSeconds = 20.0;
    std::size_t maxBodyBytes = 8u * 1024u * 1024u;
};

class WebRequest {
public:
    struct State {
        AsyncOperation operation;
        std::string url;
        long responseCode = 0;
        std::string error;
        std::vector<std::uint8_t> body;
    };

    static WebRequest Get(App& app, std::string url, WebRequestOptions options = {});

    bool isDone() const { return state_->operation.isDone(); }
    const std::string& url() const { return state_->url; }
    long responseCode() const { return state_->responseCode; }
    const std::string& error() const { return state_->error; }
    const std::vector<std::uint8_t>& data() const { return state_->body; }
    std::string text() const { return std::string(state_->body.begin(), state_->body.end()); }
    // The body decoded as a PNG or JPEG texture of at most maxDimension pixels a side, or null.
    std::shared_ptr<Texture> texture(int maxDimension = 2048, std::string* why = nullptr) const;
    const AsyncOperation& operation() const { return state_->operation; }
    const std::shared_ptr<State>& state() const { return state_; }

private:
    explicit WebRequest(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

inline WaitOperation operator co_await(const WebRequest& r) { return WaitOperation{r.operation().state()}; }

// The address without its query and fragment, for log lines (queries carry API keys).
std::string redactUrl(const std::string& url);

}  // namespace bm
