/*
 * Creates requests whose State is shared with the web system, so a transfer can finish even after
 * the caller has dropped its WebRequest.
 */
#include "platform/web/WebRequest.h"

#include "platform/core/App.h"
#include "platform/web/WebSystem.h"
#include "platform/web/WebTexture.h"

namespace bm {

WebRequest WebRequest::Get(App& app, std::string url, WebRequestOptions options) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    WebSystem::of(app).submit(state, options);
    return WebRequest(state);
}

std::shared_ptr<Texture> WebRequest::texture(int maxDimension, std::string* why) const {
    // An HTTP error such as 404 may still carry a body, but it is not decoded as a picture.
    if (!isDone() || !state_->error.empty()) {
        if (why) *why = isDone() ? state_->error : "not finished";
        return nullptr;
    }
    return WebTexture::decode(state_->body, maxDimension, why);
}

std::string redactUrl(const std::string& url) {
    std::size_t cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut) + "?...";
}

}  // namespace bm
