#pragma once
// Starts a desktop helper (the URL opener, the mail composer) directly with posix_spawnp: the
// arguments are handed over as separate argv elements and no shell ever parses them. The exit
// status is collected on a small waiting thread and handed to the main thread through the queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bm {

class MainThreadQueue;

class ProcessLauncher {
public:
    // argv[0] is the program (looked up in PATH). onExit(status) runs on the main thread with the
    // exit code, or -1 when the program could not be started or did not exit normally.
    static bool spawn(const std::vector<std::string>& argv, const std::shared_ptr<MainThreadQueue>& queue,
                      std::function<void(int)> onExit, std::string* error = nullptr);
};

}  // namespace bm
