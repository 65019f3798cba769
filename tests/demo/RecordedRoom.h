#pragma once
// A room server with a demo recorder and a few room clients on one virtual-clock network,
// stepped by the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoFile.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoWriter.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomClient.h"
#include "server/RoomServer.h"

namespace bm::test {

namespace fs = std::filesystem;
using demo::RecordKind;

inline fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("bm-demo-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

inline net::Op opOf(const net::Packet& p) { return static_cast<net::Op>((*p)[0]); }

// A server with a recorder and a few clients on one virtual-clock network.
struct RecordedRoom {
    std::shared_ptr<net::InMemoryNetwork> net = net::InMemoryNetwork::create();
    std::unique_ptr<net::InMemoryTransport> host = net->listen("server");
    server::RoomServer server{*host, net->clock()};
    fs::path dir;
    // Removes `dir` after the writer below has stopped (members go in reverse order): the
    // recorder's last blocks and closes are written as the writer goes, and a removal before
    // that would race its thread.
    struct DirRemover {
        const fs::path& dir;
        ~DirRemover() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } dirRemover{dir};
    demo::DemoWriter writer;
    demo::DemoRecorder recorder;
    std::vector<std::unique_ptr<net::RoomClient>> clients;

    RecordedRoom(const std::string& name, demo::RecorderOptions o, std::size_t queueBytes = 8u << 20)
        : dir(freshDir(name)), writer(queueBytes, &server.metrics(), nullptr),
          recorder(writer, [&] {
              o.directory = dir;
              return o;
          }(), &server.metrics()) {
        net->setDelay(0.005);
        server.setObserver(&recorder);
    }

    net::RoomClient& client(const std::string& nick) {
        clients.push_back(std::make_unique<net::RoomClient>(net->endpoint(), net->clock()));
        auto& c = *clients.back();
        c.settings().serverAddress = "server";
        c.setNickname(nick);
        return c;
    }
    void step(double dt = 0.005) {
        net->advance(dt);
        server.serviceOnce(0);
        for (auto& c : clients) c->service();
    }
    bool until(const std::function<bool()>& done, double seconds = 5) {
        for (double t = 0; t < seconds; t += 0.005) {
            if (done()) return true;
            step();
        }
        return done();
    }
    void pump(double seconds) {
        for (double t = 0; t < seconds; t += 0.005) step();
    }
    bool enter(net::RoomClient& c, const std::string& room, bool create, net::RoomOptions o = {}) {
        c.connect("v1");
        if (!until([&] { return c.inLobby(); })) return false;
        create ? c.createRoom(room, o) : c.joinRoom(room);
        return until([&] { return c.inRoom(); });
    }
    std::vector<demo::Demo> demos() {
        writer.drain();
        std::vector<demo::Demo> out;
        for (const fs::path& p : recorder.files()) {
            std::string error;
            auto d = demo::readDemoFile(p, &error);
            EXPECT_TRUE(d) << p << ": " << error;
            if (d) out.push_back(std::move(*d));
        }
        return out;
    }
};

}  // namespace bm::test
