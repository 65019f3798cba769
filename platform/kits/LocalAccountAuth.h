#pragma once
// The account service on a desktop: a sign-in runs on a worker thread, waits `latency` seconds of
// wall time (a network stand-in that cancel() cuts short), then exchanges the credential's
// one-time code with the local auth backend. An unknown, spent or empty code fails; a sign-in
// cut short by cancel() (done when the kits shut down) reports cancelled.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/kits/AccountAuth.h"

namespace bm {

class BackgroundTasks;
class LocalAuthBackend;

class LocalAccountAuth : public AccountAuth {
public:
    struct Options {
        double latency = 0;  // wall seconds
    };

    LocalAccountAuth(BackgroundTasks& tasks, std::shared_ptr<LocalAuthBackend> backend, Options options);
    ~LocalAccountAuth() override { cancel(); }

    void signInWithCredentialAsync(AuthCredential credential, std::function<void(const AccountSignInResult&)> done) override;
    // Ends every sign-in still waiting as cancelled; later ones run normally.
    void cancel();
    Options& options() { return options_; }

private:
    BackgroundTasks& tasks_;
    std::shared_ptr<LocalAuthBackend> backend_;
    Options options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t cancelEpoch_ = 0;
};

}  // namespace bm
