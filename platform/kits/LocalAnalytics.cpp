/*
 * Appends each accepted event to a file as one JSON line and can test beforehand that the file
 * opens for appending. The test runs on a worker thread while logEvent() works on its caller's
 * thread, so fileMutex_ keeps their file access apart. Events that are refused or fail to be
 * written are counted in dropped_.
 */
#include "platform/kits/LocalAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/kits/BackgroundTasks.h"

namespace bm {

const char* dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Covers a value that matches no case.
    return "UnavailableOther";
}

LocalAnalytics::LocalAnalytics(Log& log, BackgroundTasks& tasks, std::function<WallTime()> clock,
                               std::filesystem::path file, bool collectionEnabled)
    : log_(log), tasks_(tasks), clock_(std::move(clock)), file_(std::move(file)), collection_(collectionEnabled) {}

bool LocalAnalytics::validName(const std::string& name) {
    if (name.empty() || name.size() > 40) return false;
    if (!((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

DependencyStatus LocalAnalytics::check() {
    std::error_code ec;
    // The error is ignored on purpose: if the directory is still missing, the open below fails and
    // gives the status.
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::lock_guard lock(fileMutex_);
    // Uses the same flags as logEvent(), so it tests the access that is needed later. It may leave
    // an empty file behind but writes no data.
    int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A read-only file system (EROFS) counts as a permission problem; a missing directory (ENOENT)
    // gives UnavailableOther.
    if (fd < 0) return errno == EACCES || errno == EPERM || errno == EROFS ? DependencyStatus::UnavailablePermission
                                                                          : DependencyStatus::UnavailableOther;
    ::close(fd);
    return DependencyStatus::Available;
}

void LocalAnalytics::checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    tasks_.run([this, done = std::move(done)] {
        DependencyStatus status = check();
        // Runs on the worker thread, so the callback must be fit for that.
        if (done) done(status);
    });
}

void LocalAnalytics::logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    if (!collection_) {
        ++dropped_;
        return;
    }
    bool valid = validName(name);
    // One bad parameter name drops the whole event, not just that parameter.
    for (auto& p : parameters) valid = valid && validName(p.name);
    if (!valid) {
        ++dropped_;
        log_.warning("analytics: event \"" + name + "\" has an invalid name or parameter name; it is dropped");
        return;
    }
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // Each value is stored as its own type, so an integer stays an integer. A repeated name keeps
    // its first position but takes the last value.
    for (auto& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    nlohmann::ordered_json line;
    line["time"] = formatIso8601(clock_());
    line["event"] = name;
    line["params"] = std::move(params);
    // Line breaks inside text are escaped, so an event stays on one line. Invalid UTF-8 is
    // replaced; the default handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::lock_guard lock(fileMutex_);
    // One write of the whole line with O_APPEND, so a crash never leaves half a line mid-file.
    int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ssize_t n = ::write(fd, text.data(), text.size());
        // A short write counts as a failure too.
        ok = n == static_cast<ssize_t>(text.size());
        ::close(fd);
    }
    if (!ok) {
        ++dropped_;
        log_.warning("analytics: could not append to " + file_.string());
    }
}

}  // namespace bm
