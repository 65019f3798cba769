// brakmoor-server's command line: every option documented, bad values a clear error with exit 2.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bm::test {
namespace {

struct CliRun {
    // Stays outside the 0 to 255 a process can exit with, so a run without a normal exit matches
    // no expected code.
    int code = -1;
    std::string out;
};

// The shell splits the arguments, so quotes work as on a terminal: 'a b' reaches the server as one
// value. The call blocks until the command ends, so a command line that leaves the server running
// would hold the test here.
CliRun runServer(const std::string& args) {
    std::string bin = BM_SERVER_BINARY;
    // One file per process and call: CTest runs the tests of this file side by side.
    static int calls = 0;
    std::string outFile = testing::TempDir() + "/brakmoor-server-cli-" + std::to_string(::getpid()) + "-" +
                          std::to_string(++calls) + ".txt";
    // The order of the redirections matters: stdout goes to the file first, then stderr is pointed
    // at the same place. The other way round, error texts would miss the file and the searches in
    // it would fail.
    int status = std::system((bin + " " + args + " > " + outFile + " 2>&1").c_str());
    CliRun r;
    // std::system returns a wait status, not the exit code itself, so the code has to be unpacked
    // before it can be compared with 0 or 2.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.out = ss.str();
    std::remove(outFile.c_str());
    return r;
}

// The checks are EXPECT, so one run names each option missing from the help text instead of
// stopping at the first.
TEST(ServerCli, HelpDocumentsEveryOption) {
    CliRun r = runServer("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* opt : {"--port", "--bind", "--metrics-port", "--metrics-bind", "--stats", "--stats-interval",
                            "--max-peers", "--turn-ms", "--max-rooms", "--max-players-per-room",
                            "--messages-per-second", "--bytes-per-second", "--log-level", "--directory",
                            "--public-address", "--directory-ttl", "--directory-prefix", "--lobby-only",
                            "--memory-budget", "--peer-queue-budget", "--queue-budget", "--room-state-budget",
                            "--rooms-state-budget", "--room-list-budget", "--max-objects-per-room",
                            "--room-ops-per-second", "--hello-timeout", "--idle-timeout", "--connections-per-address",
                            "--handshakes-per-second", "--handshake-burst", "--peer-timeout-ms", "--threads"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST(ServerCli, BadValuesAreAClearErrorWithExitCode2) {
    struct Case {
        std::string args;
        // A fragment the output must contain, so the wording around it can change without breaking
        // the case.
        std::string says;
    };
    // Some pairs differ in one detail to reach different checks: "512" is a number below the 16MB
    // floor, while "lots" is no number at all. 70000 and 99999 lie above 65535, the highest port.
    // A malformed public address is reported once --directory or several threads make it usable;
    // with --threads 1 even a well-formed one is refused.
    std::vector<Case> cases = {
        {"--port 70000", "--port"},
        {"--port abc", "--port"},
        {"--bind 999.1.1.1", "not an IPv4 address"},
        {"--metrics-bind localhost", "not an IPv4 address"},
        {"--turn-ms 0", "--turn-ms"},
        {"--log-level loud", "--log-level"},
        {"--no-such-option", "--no-such-option"},
        {"--directory http://127.0.0.1:6379", "expected redis://HOST:PORT"},
        {"--directory redis://127.0.0.1:99999", "expected redis://HOST:PORT"},
        {"--directory redis://127.0.0.1:6379 --public-address nowhere", "expected HOST:PORT"},
        {"--directory redis://127.0.0.1:6379 --directory-prefix 'a b'", "--directory-prefix"},
        {"--directory-ttl 0.1", "--directory-ttl"},
        {"--lobby-only", "need --directory"},
        {"--lobby-only --threads 4", "need --directory"},
        {"--threads 0", "--threads"},
        {"--threads 257", "--threads"},
        {"--threads 2 --public-address nowhere", "expected HOST:PORT"},
        {"--threads 1 --public-address 127.0.0.1:5055", "need --directory or more than one of --threads"},
        {"--memory-budget 512", "at least 16MB"},
        {"--memory-budget lots", "--memory-budget"},
        {"--memory-budget 64MB --peer-queue-budget 1KB", "--peer-queue-budget"},
        {"--peer-timeout-ms 50", "--peer-timeout-ms"},
        {"--connections-per-address -1", "--connections-per-address"},
    };
    for (auto& c : cases) {
        CliRun r = runServer(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        // The output goes into the failure text because runServer has already deleted the file it
        // came from.
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}

}  // namespace
}  // namespace bm::test
