/*
 * Runs HTTP transfers on one worker thread and brings their results to the main thread. submit()
 * puts a job into incoming_ under the mutex and wakes the worker; run() turns it into a Transfer
 * on the curl multi handle, drives it and posts the outcome to queue_, which beginFrame() drains.
 * A request's results are written only inside those posted functions, so code on the main thread
 * reads them without a lock.
 */
#include "platform/web/WebSystem.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/core/App.h"

namespace bm {
namespace {

// curl's global setup belongs to the process, so it runs once however many web systems are
// created.
std::once_flag curlInit;

// The easy handle keeps raw pointers to this object and its errorBuffer, so a Transfer must stay
// at one address until its handle is cleaned up.
struct Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<WebRequest::State> state;
    WebRequestOptions options;
    std::vector<std::uint8_t> body;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // A body of exactly maxBodyBytes is accepted. With a limit of 10 and 8 bytes held, a chunk of
    // 3 makes 11 and stops the transfer.
    if (t->body.size() + n > t->options.maxBodyBytes) {
        t->tooLarge = true;
        return 0;  // makes curl abort the transfer
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

bool httpScheme(const std::string& url) {
    auto starts = [&](const char* p) {
        std::size_t n = std::char_traits<char>::length(p);
        if (url.size() < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

}  // namespace

WebSystem::WebSystem() {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    // Started last, because run() uses multi_ at once.
    worker_ = std::thread([this] { run(); });
}

WebSystem::~WebSystem() {
    // The flag is set before the wakeup so that the worker sees it on leaving its poll. The multi
    // handle is freed only after the join, when run() has removed its remaining transfers.
    stop_ = true;
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    if (worker_.joinable()) worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

WebSystem& WebSystem::of(App& app) {
    if (WebSystem* w = app.system<WebSystem>()) return *w;
    return app.addSystem(std::make_unique<WebSystem>());
}

void WebSystem::beginFrame(App&) { queue_->drain(); }

void WebSystem::submit(std::shared_ptr<WebRequest::State> state, WebRequestOptions options) {
    if (!httpScheme(state->url)) {
        // The refusal is posted too, so the caller gets its WebRequest back before the operation
        // finishes, just as with a real transfer.
        queue_->post([state] {
            state->error = "refused: only http and https addresses can be requested";
            state->operation.finish();
        });
        return;
    }
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back({std::move(state), options});
    }
    // Without the wakeup a new job could wait until the worker's 100 ms poll runs out.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void WebSystem::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Transfer>> active;
    while (!stop_) {
        std::vector<Job> jobs;
        {
            std::lock_guard lock(mutex_);
            // Swapping keeps the lock short; submit() is not held up while handles are set up.
            jobs.swap(incoming_);
        }
        for (Job& j : jobs) {
            auto t = std::make_unique<Transfer>();
            t->state = std::move(j.state);
            t->options = j.options;
            CURL* e = curl_easy_init();
            t->easy = e;
            curl_easy_setopt(e, CURLOPT_URL, t->state->url.c_str());
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            // submit() checked only the first address, so redirects need their own scheme limit.
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
            // Keeps curl from using signals for timeouts, which does not suit a program with
            // several threads.
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            // curl takes 0 as no timeout, so the value is kept at 1 ms or more: 20.0 seconds gives
            // 20000, and 0 gives 1.
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0.001, t->options.timeoutSeconds) * 1000.0));
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(0.001, t->options.timeoutSeconds) * 1000.0));
            // Refuses early when the server announces the size; onBody() counts the bytes for
            // answers that do not.
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->options.maxBodyBytes));
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
            curl_easy_setopt(e, CURLOPT_USERAGENT, "brakmoor/0.0.1");
            curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
            curl_multi_add_handle(multi, e);
            active.push_back(std::move(t));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            long code = 0;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
            std::string error;
            CURLcode result = msg->data.result;
            // Tested first because a stop by onBody() reaches here as a plain write error, which
            // would hide the real cause.
            if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
                error = "body exceeds the limit of " + std::to_string(t->options.maxBodyBytes) + " bytes";
            } else if (result == CURLE_OPERATION_TIMEDOUT) {
                error = "timed out";
            } else if (result != CURLE_OK) {
                error = t->errorBuffer[0] ? std::string(t->errorBuffer) : std::string(curl_easy_strerror(result));
            } else if (code >= 400) {
                error = "HTTP " + std::to_string(code);
            }
            auto state = t->state;
            // An answer of 400 or above keeps what was received, so the caller can read the error
            // page. Other failures, such as a timeout after a 200, deliver no partial body.
            std::vector<std::uint8_t> body = error.empty() || code >= 400 ? std::move(t->body) : std::vector<std::uint8_t>{};
            queue_->post([state, code, error, body = std::move(body)]() mutable {
                state->responseCode = code;
                state->error = std::move(error);
                state->body = std::move(body);
                // Finished last, so whoever sees the operation done finds code, error and body in
                // place.
                state->operation.finish();
            });
            curl_multi_remove_handle(multi, msg->easy_handle);
            curl_easy_cleanup(msg->easy_handle);
            active.erase(std::remove_if(active.begin(), active.end(), [&](auto& p) { return p.get() == t; }), active.end());
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Transfers still active at shutdown are dropped without posting a result.
    for (auto& t : active) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
}

}  // namespace bm
