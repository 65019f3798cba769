#pragma once
// The analytics kit: a dependency check that must pass before use, collection on or off, and
// events with typed parameters.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/kits/Kit.h"

namespace bm {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdateRequired,
    UnavailableOther,
};

const char* dependencyStatusName(DependencyStatus status);

struct AnalyticsParameter {
    std::string name;
    std::variant<std::int64_t, double, std::string> value;

    AnalyticsParameter(std::string n, std::int64_t v) : name(std::move(n)), value(v) {}
    AnalyticsParameter(std::string n, int v) : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}
    AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}
    AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
};

class Analytics : public Kit {
public:
    // Checks (and where it can, repairs) what the kit needs, then calls `done` with the result.
    // `done` may run on a worker thread: it must touch only the kits and the log.
    virtual void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    // Thread-safe.
    virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual bool analyticsCollectionEnabled() const = 0;
    // Events logged while collection is off are dropped. Thread-safe.
    virtual void logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

}  // namespace bm
