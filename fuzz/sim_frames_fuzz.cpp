// The simulator's side of the protocol fed arbitrary host bytes: its frame parser, then the
// whole device model behind it. Every frame the parser accepts must be exactly the host frame
// that ends at that byte (encoded again, the same bytes); every reply the device model sends
// must be a frame the host's receiver accepts, one completed frame per reply. The first byte
// sets the model's harmless switches (noise, data replies, one-shot answers).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/frame_link.h"
#include "sim/device_model.h"
#include "sim/sim_frames.h"

namespace {

void check_parser(const uint8_t* data, size_t size) {
    orvelo::sim::HostFrameParser parser;
    for (size_t i = 0; i < size; ++i) {
        if (parser.Push(data[i]) != orvelo::sim::HostFrameParser::Step::kFrame) continue;
        const std::vector<uint8_t> again =
            orvelo::sim::EncodeHostFrame(parser.command(), parser.payload());
        if (again.size() > orvelo::sim::kMaxHostFrameLen + 5 || again.size() > i + 1) std::abort();
        if (std::memcmp(again.data(), data + i + 1 - again.size(), again.size()) != 0) std::abort();
    }
}

void check_replies(const orvelo::sim::DeviceModel::Output& out) {
    orvelo::FrameLink host;
    for (const std::vector<uint8_t>& reply : out.replies) {
        int frames = 0;
        for (uint8_t b : reply) frames += host.ParseFrameByte(b);
        if (frames != 1) std::abort();
    }
}

void check_model(const uint8_t* data, size_t size, uint8_t switches, size_t piece) {
    orvelo::sim::DeviceModel device;
    device.SetNoise((switches & 1) != 0);
    device.SetDataReply((switches & 2) != 0 ? orvelo::sim::DataReply::kFirstCommand
                                            : orvelo::sim::DataReply::kEcho);
    device.SetAnswerOneShots((switches & 4) != 0);
    for (size_t at = 0; at < size; at += piece) {
        const orvelo::sim::DeviceModel::Output out =
            device.Feed(data + at, std::min(piece, size - at));
        check_replies(out);
        if (out.unplug) break;
    }
    const orvelo::sim::DeviceState state = device.State();
    if (state.transfer.bytesReceived > orvelo::sim::kMaxFirmwareBytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    check_parser(data + 1, size - 1);
    check_model(data + 1, size - 1, data[0], size);
    check_model(data + 1, size - 1, data[0], orvelo::kHidPiece);
    return 0;
}
