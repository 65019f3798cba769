/*
 * Runs several embedded servers side by side and presents them as one. startEnet creates them with
 * consecutive ports, when a port is given, and with divided memory and room budgets; control calls
 * then go to every server in servers_, and readings are combined from their metrics. Stopping
 * leaves the entries in servers_, so the destructor's stop runs over them again after an explicit
 * one.
 */
#include "server/ServiceThreads.h"

#include <cctype>

namespace bm::server {

namespace {

// "HOST:PORT" with PORT + offset when PORT is a number other than 0; anything else as it is.
std::string offsetPort(const std::string& address, int offset) {
    // The last colon counts, so colons inside the host part are kept. HOST:7000 with offset 2
    // becomes HOST:7002.
    auto colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 >= address.size() || offset == 0) return address;
    long port = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        // The size is tested before the next digit is added, which keeps port from overflowing on
        // a long run of digits.
        if (!std::isdigit(static_cast<unsigned char>(address[i])) || port > 65535) return address;
        port = port * 10 + (address[i] - '0');
    }
    if (port == 0) return address;
    return address.substr(0, colon + 1) + std::to_string(port + offset);
}

}  // namespace

ServerLimits ServiceThreads::share(const ServerLimits& limits, int threads) {
    ServerLimits l = limits;
    if (threads <= 1) return l;
    // Must come before the division, or a share still at zero would become 1 and count as set. Of
    // a 512 MiB budget all queues get 128 MiB, so each of 4 threads gets 32 MiB. Limits on one
    // client or one room stay whole.
    l.resolveBudget();
    const auto n = static_cast<std::size_t>(threads);
    // At least 1, because resolveBudget takes 0 for unset and would fill in an undivided share.
    l.queueBytes = std::max<std::size_t>(1, l.queueBytes / n);
    l.roomsStateBytes = std::max<std::size_t>(1, l.roomsStateBytes / n);
    // Rounded up: 10000 rooms over 3 threads are 3334 each, 10002 together.
    l.maxRooms = std::max<std::size_t>(1, (limits.maxRooms + n - 1) / n);
    return l;
}

std::unique_ptr<ServiceThreads> ServiceThreads::startEnet(const EmbeddedServerOptions& options, int threads,
                                                          std::string* error, Log* log) {
    std::unique_ptr<ServiceThreads> pool(new ServiceThreads());
    pool->threads_ = std::max(1, threads);
    const int n = pool->threads_;
    // The last port needed is port + n - 1, so 65534 with 3 threads is refused. Port 0 goes to
    // each server unchanged.
    if (options.port != 0 && options.port + n - 1 > 65535) {
        if (error) *error = "ports " + std::to_string(options.port) + " to " + std::to_string(options.port + n - 1) +
                            " do not all exist: give a lower --port or fewer --threads";
        return nullptr;
    }
    std::shared_ptr<LocalDirectory> local;
    // Without a directory URL, all the servers get this one shared object.
    if (n > 1 && options.directory.url.empty()) local = LocalDirectory::create();
    for (int i = 0; i < n; ++i) {
        EmbeddedServerOptions o = options;
        if (options.port != 0) o.port = static_cast<std::uint16_t>(options.port + i);
        o.limits = share(options.limits, n);
        o.directory.publicAddress = offsetPort(options.directory.publicAddress, i);
        if (local) o.localDirectory = local;
        std::string why;
        auto server = EmbeddedServer::startEnet(o, &why, log);
        if (!server) {
            if (error) *error = n > 1 ? "service thread " + std::to_string(i) + ": " + why : why;
            // Stops the servers already started, so a failure part way leaves none of them
            // serving.
            pool->stop();
            return nullptr;
        }
        pool->servers_.push_back(std::move(server));
    }
    return pool;
}

ServiceThreads::~ServiceThreads() { stop(); }

void ServiceThreads::stop() {
    // Each thread says goodbye to its own clients; stopping them one after another would keep the
    // later ones serving while the first ones wait, so all are told first.
    for (auto& s : servers_) s->requestStop();
    for (auto& s : servers_) s->stop();
}

bool ServiceThreads::running() const {
    for (auto& s : servers_)
        if (!s->running()) return false;
    // An empty pool does not count as running.
    return !servers_.empty();
}

void ServiceThreads::drain() {
    for (auto& s : servers_) s->drain();
}

// drain() tells every server, so the first stands for the rest.
bool ServiceThreads::draining() const { return !servers_.empty() && servers_.front()->draining(); }

// Expects the limits of the whole process, not a share, since they are divided here.
void ServiceThreads::setLimits(const ServerLimits& limits) {
    for (auto& s : servers_) s->setLimits(share(limits, threads_));
}

std::int64_t ServiceThreads::rooms() const {
    std::int64_t n = 0;
    for (auto& s : servers_) n += s->metrics().rooms.load();
    return n;
}

void ServiceThreads::total(ServerMetrics& into) const {
    for (auto& s : servers_) into.add(s->metrics());
}

std::string ServiceThreads::prometheus() const {
    // A single server needs neither a sum nor per-thread families.
    if (servers_.size() == 1) return servers_.front()->metrics().prometheus();
    ServerMetrics sum;
    total(sum);
    std::vector<const ServerMetrics*> each;
    for (auto& s : servers_) each.push_back(&s->metrics());
    return sum.prometheus() + ServerMetrics::prometheusThreads(each);
}

bool ServiceThreads::directoryConfigured() const {
    for (auto& s : servers_)
        if (s->metrics().directoryConfigured.load()) return true;
    return false;
}

// True when no server has a directory, whereas the flag merged by ServerMetrics::add is then
// false.
bool ServiceThreads::directoryAvailable() const {
    for (auto& s : servers_)
        if (s->metrics().directoryConfigured.load() && !s->metrics().directoryAvailable.load()) return false;
    return true;
}

}  // namespace bm::server
