#pragma once
// The share sheet on the desktop. A share hands the file, subject, text and link to the desktop's
// mail composer ("xdg-email" unless changed, started without a shell, the file as an attachment),
// and the completion reports a result name and the target that took it: "Shared" or "NotShared"
// and the composer's name, or "NotShared" and "" when nothing could be started. Headless Apps (and
// Apps told not to launch) record the share and complete it with "Shared" and target "recorded".
// The completion always runs on the main thread, at frame step 1 of a later frame.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bm {

class App;

enum class ShareResult { Unknown, Shared, NotShared };
const char* shareResultName(ShareResult r);

struct ShareRequest {
    std::filesystem::path file;  // empty: no attachment
    std::string subject;
    std::string text;
    std::string url;  // http or https; anything else is left out of the share (and logged)
};

class ShareSheet {
public:
    using Completion = std::function<void(ShareResult result, const std::string& target)>;
    static void Share(App& app, const ShareRequest& request, Completion onComplete);
    static const std::vector<ShareRequest>& shared(App& app);
    static void setComposer(App& app, std::string program);
    static void setLaunch(App& app, bool launch);
};

}  // namespace bm
