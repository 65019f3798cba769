/*
 * Runs each sign-in as a background task that waits out the latency, redeems the credential's code
 * at the shared backend and calls done on that worker thread. mutex_ guards cancelEpoch_, through
 * which cancel() reaches the sign-ins already waiting.
 */
#include "platform/kits/LocalAccountAuth.h"

#include <chrono>

#include "platform/kits/BackgroundTasks.h"
#include "platform/kits/LocalAuthBackend.h"

namespace bm {

LocalAccountAuth::LocalAccountAuth(BackgroundTasks& tasks, std::shared_ptr<LocalAuthBackend> backend, Options options)
    : tasks_(tasks), backend_(std::move(backend)), options_(options) {}

void LocalAccountAuth::cancel() {
    std::lock_guard lock(mutex_);
    // A count rather than a flag: sign-ins started after this take the new value as their own and
    // run normally.
    ++cancelEpoch_;
    wake_.notify_all();
}

void LocalAccountAuth::signInWithCredentialAsync(AuthCredential credential,
                                                 std::function<void(const AccountSignInResult&)> done) {
    std::uint64_t epoch;
    {
        std::lock_guard lock(mutex_);
        // Read before the task is handed over, so a cancel() that comes before the worker starts
        // still counts.
        epoch = cancelEpoch_;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(options_.latency));
    // The backend is shared, so the worker keeps it alive even if this kit is replaced meanwhile.
    tasks_.run([this, backend = backend_, credential = std::move(credential), done = std::move(done), epoch, deadline] {
        AccountSignInResult result;
        {
            std::unique_lock lock(mutex_);
            // The predicate absorbs spurious wake-ups; with latency 0 the deadline has already
            // passed and the wait ends at once.
            wake_.wait_until(lock, deadline, [&] { return cancelEpoch_ != epoch; });
            result.cancelled = cancelEpoch_ != epoch;
        }
        if (!result.cancelled) {
            std::optional<LocalAuthBackend::Identity> who;
            // A credential of another provider never reaches redeem() and ends as faulted.
            if (credential.provider == AuthCredential::gameServices("").provider && !credential.secret.empty())
                who = backend->redeem(credential.secret);
            if (!who) {
                result.faulted = true;
                result.error = "The supplied auth credential is malformed or has expired.";
            } else {
                result.user.displayName = who->displayName;
                result.user.userId = "acct-" + who->playerId;
            }
        }
        if (done) done(result);
    });
}

}  // namespace bm
