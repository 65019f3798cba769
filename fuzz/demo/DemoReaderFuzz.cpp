// Feeds arbitrary bytes to the demo reader, which reads files a player may have edited or that a
// crash cut short. The first byte picks the form: the bytes as a whole file, or the bytes after a
// valid header, cut into blocks whose frames and checksums are right (so that the records inside
// are what the fuzzer shapes). Whatever is read must hold together: times never run back, the
// keyframe index points at keyframes, and no more is claimed read than there was. A demo that
// can be replayed is then played to a room client, with a seek back: the join answer the replay
// puts together from the keyframe and every recorded message reach the client's decoders.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "demo/DemoFile.h"
#include "demo/DemoReplay.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/RoomClient.h"

using namespace bm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> file;
    if (data[0] % 2 == 0) {
        file.assign(data + 1, data + size);
    } else {
        demo::DemoHeader h;
        h.roomName = "fuzz";
        h.startTime = 1;
        file = demo::encodeHeader(h);
        // Each block: one length byte from the input, then that many bytes of payload.
        std::size_t pos = 1;
        while (pos < size) {
            std::size_t n = data[pos++];
            if (n > size - pos) n = size - pos;
            std::vector<std::uint8_t> block = demo::frameBlock(data + pos, n);
            file.insert(file.end(), block.begin(), block.end());
            pos += n;
        }
    }
    std::string error;
    auto d = demo::readDemo(file.data(), file.size(), &error);
    if (!d) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (d->bytesRead > file.size()) __builtin_trap();
    for (std::size_t i = 1; i < d->records.size(); ++i)
        if (d->records[i].time < d->records[i - 1].time) __builtin_trap();
    for (std::size_t k : d->keyframes)
        if (k >= d->records.size() || d->records[k].kind != demo::RecordKind::Keyframe) __builtin_trap();
    if (!d->records.empty()) (void)d->keyframeAt(d->records.back().time);
    if (!demo::DemoReplay::unusable(*d).empty()) return 0;
    const std::string room = d->header.roomName;
    auto net = net::InMemoryNetwork::create();
    demo::DemoReplay replay(std::move(*d), net->listen("replay"));
    net::RoomClient viewer(net->endpoint(), replay.clock());
    viewer.settings().serverAddress = "replay";
    viewer.connect("fuzz");
    bool asked = false;
    for (int i = 0; i < 200 && !(replay.playing() && replay.atEnd()); ++i) {
        if (!asked && viewer.inLobby()) asked = viewer.joinRoom(room);
        replay.setViewerReady(viewer.inRoom());
        replay.advance(0.25);
        net->advance(0.25);
        viewer.service();
        if (i == 100) replay.seek(0);
    }
    return 0;
}
