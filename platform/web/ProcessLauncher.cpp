/*
 * Starts a program without a shell and leaves a detached thread waiting for it, which posts the
 * exit code to the queue for onExit.
 */
#include "platform/web/ProcessLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/web/MainThreadQueue.h"

extern char** environ;

namespace bm {

bool ProcessLauncher::spawn(const std::vector<std::string>& argv, const std::shared_ptr<MainThreadQueue>& queue,
                            std::function<void(int)> onExit, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program";
        return false;
    }
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which stay alive until the spawn call returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        if (error) *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    // The waiter owns nothing of the App but the queue, which outlives it if the App goes first.
    std::thread([pid, queue, onExit = std::move(onExit)] {
        int status = 0;
        int code = -1;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program ended by a signal has no exit status and keeps the -1.
        if (WIFEXITED(status)) code = WEXITSTATUS(status);
        if (onExit) queue->post([onExit, code] { onExit(code); });
    }).detach();
    return true;
}

}  // namespace bm
