// The simulated device alone, for the page's tests (createOrveloSim, sim_api.js): their
// stand-in WebHID device and Web Serial port hand it the host's bytes and deliver what it
// answers, as the simulator's own HID and pseudo-terminal transports do on Linux. It runs on
// the page's main thread, one call at a time.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/device_model.h"
#include "web/json_text.h"

namespace orvelo::web {

namespace {

constexpr size_t kReportData = 64;  // an input report's data bytes, its identifier left out

sim::DeviceModel& device() {
    static sim::DeviceModel* model = new sim::DeviceModel;
    return *model;
}

// What the last feed answered: the bytes the page reads back, and whether the device vanished.
std::vector<uint8_t>& answer() {
    static std::vector<uint8_t>* bytes = new std::vector<uint8_t>;
    return *bytes;
}
bool g_vanished = false;

// Each reply starts a new report over HID, the rest of its last report zero; the serial line
// carries the replies as they are.
void take(const sim::DeviceModel::Output& out, bool hid) {
    std::vector<uint8_t>& bytes = answer();
    bytes.clear();
    for (const std::vector<uint8_t>& reply : out.replies) {
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        if (hid && reply.size() % kReportData != 0)
            bytes.resize(bytes.size() + kReportData - reply.size() % kReportData, 0);
    }
    g_vanished = out.unplug;
}

std::string state_json() {
    const sim::DeviceState s = device().State();
    JsonWriter out;
    out.BeginObject();
    out.Key("pictures").BeginArray();
    for (const auto& [slot, bytes] : s.pictures) {
        out.BeginObject().Key("slot").Number(slot).Key("size").Number(
            static_cast<int64_t>(bytes.size()));
        out.EndObject();
    }
    out.EndArray();
    out.Key("firmwareLoadAddress").Number(s.firmware ? s.firmware->loadAddress : -1);
    out.Key("clock");
    if (s.clock) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", s.clock->year,
                      s.clock->month, s.clock->day, s.clock->hour, s.clock->minute,
                      s.clock->second);
        out.String(text);
    } else {
        out.String("");
    }
    out.Key("displayMode").Number(s.displayMode ? *s.displayMode : -1);
    out.Key("icons").Number(s.iconMask ? *s.iconMask : -1);
    out.Key("battery").Number(s.battery ? *s.battery : -1);
    out.Key("formatted").Number(s.formatCount);
    out.Key("framesReceived").Number(s.framesReceived);
    out.Key("framesRejected").Number(s.framesRejected);
    out.Key("repliesDropped").Number(s.repliesDropped);
    out.Key("repliesCorrupted").Number(s.repliesCorrupted);
    out.Key("vanished").Bool(s.vanished);
    out.EndObject();
    return out.Text();
}

char* handed(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

}  // namespace orvelo::web

using namespace orvelo;
using namespace orvelo::web;

extern "C" {

// Feeds the host's bytes (the data bytes of one output report, or bytes written to the port);
// returns how many answer bytes orvelo_sim_answer() holds.
EMSCRIPTEN_KEEPALIVE int32_t orvelo_sim_feed(const uint8_t* data, int32_t length, int32_t hid) {
    take(device().Feed(data, static_cast<size_t>(std::max(length, 0))), hid != 0);
    return static_cast<int32_t>(answer().size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* orvelo_sim_answer() {
    return answer().data();
}

EMSCRIPTEN_KEEPALIVE int32_t orvelo_sim_vanished() {
    return g_vanished ? 1 : 0;
}

// The device's state as JSON, in memory the caller frees.
EMSCRIPTEN_KEEPALIVE char* orvelo_sim_state() {
    return handed(state_json());
}

// The bytes of the picture in `slot`, or of the firmware (slot -1); their count in `size`.
EMSCRIPTEN_KEEPALIVE uint8_t* orvelo_sim_stored(int32_t slot, int32_t* size) {
    const sim::DeviceState s = device().State();
    const std::vector<uint8_t>* bytes = nullptr;
    if (slot < 0) {
        if (s.firmware) bytes = &s.firmware->bytes;
    } else {
        auto found = s.pictures.find(static_cast<uint8_t>(slot));
        if (found != s.pictures.end()) bytes = &found->second;
    }
    *size = bytes != nullptr ? static_cast<int32_t>(bytes->size()) : -1;
    if (bytes == nullptr || bytes->empty()) return nullptr;
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes->size()));
    if (copy != nullptr) std::memcpy(copy, bytes->data(), bytes->size());
    return copy;
}

// The fault switches; 0 leaves a switch alone, a count n arms it for the n-th event from now.
EMSCRIPTEN_KEEPALIVE void orvelo_sim_fault(int32_t dropReply, int32_t corruptReply,
                                           int32_t unplugAfterDataFrames, int32_t refuseStart) {
    sim::DeviceModel& d = device();
    if (dropReply > 0) d.DropReplies(1, static_cast<uint32_t>(dropReply - 1));
    if (corruptReply > 0) d.CorruptReplies(1, static_cast<uint32_t>(corruptReply - 1));
    if (unplugAfterDataFrames > 0)
        d.UnplugAfterDataFrames(static_cast<uint32_t>(unplugAfterDataFrames));
    if (refuseStart >= 0) d.SetRefuseStart(refuseStart != 0);
}

EMSCRIPTEN_KEEPALIVE void orvelo_sim_reset_faults() {
    device().ResetFaults();
}

}  // extern "C"
