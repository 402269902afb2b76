#include "platform/hid/linux/hid_report_descriptor.h"

#include <array>
#include <memory>

namespace orvelo {

namespace {

// Short item prefixes with their size bits masked off.
constexpr uint8_t kInput = 0x80;
constexpr uint8_t kOutput = 0x90;
constexpr uint8_t kFeature = 0xB0;
constexpr uint8_t kReportSize = 0x74;
constexpr uint8_t kReportId = 0x84;
constexpr uint8_t kReportCount = 0x94;
constexpr uint8_t kPush = 0xA4;
constexpr uint8_t kPop = 0xB4;
constexpr uint8_t kLongItem = 0xFE;

// A report larger than this cannot be a real one (the kernel allows 16 KiB); counting stops
// there so that hostile sizes and counts cannot overflow.
constexpr uint64_t kMaxReportBits = 0xFFFFull * 8;
constexpr size_t kMaxPushDepth = 16;

struct Globals {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// Bits of each report, by kind (input, output, feature) and report identifier.
using BitTable = std::array<std::array<uint64_t, 256>, 3>;

uint32_t item_value(const uint8_t* data, size_t length) {
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i) value |= uint32_t{data[i]} << (8 * i);
    return value;
}

bool add_main_item(BitTable& bits, size_t kind, const Globals& g) {
    uint64_t& total = bits[kind][g.reportId];
    const uint64_t added = uint64_t{g.reportSize} * g.reportCount;  // < 2^64, cannot wrap
    if (added > kMaxReportBits - total) return false;
    total += added;
    return true;
}

uint16_t longest_report(const std::array<uint64_t, 256>& bits) {
    uint64_t longest = 0;
    for (uint64_t b : bits) longest = b > longest ? b : longest;
    if (longest == 0) return 0;
    return static_cast<uint16_t>((longest + 7) / 8 + 1);
}

// Applies one global or main item; false when the descriptor is damaged.
bool apply_item(uint8_t tag, uint32_t value, Globals& g, std::array<Globals, kMaxPushDepth>& stack,
                size_t& depth, BitTable& bits, bool& numbered) {
    switch (tag) {
        case kReportSize:
            g.reportSize = value;
            return true;
        case kReportCount:
            g.reportCount = value;
            return true;
        case kReportId:
            // Identifier 0 is reserved for devices without numbered reports.
            if (value == 0 || value > 255) return false;
            g.reportId = static_cast<uint8_t>(value);
            numbered = true;
            return true;
        case kPush:
            if (depth == kMaxPushDepth) return false;
            stack[depth++] = g;
            return true;
        case kPop:
            if (depth == 0) return false;
            g = stack[--depth];
            return true;
        case kInput:
            return add_main_item(bits, 0, g);
        case kOutput:
            return add_main_item(bits, 1, g);
        case kFeature:
            return add_main_item(bits, 2, g);
        default:
            return true;  // usages, collections, logical ranges: no bearing on lengths
    }
}

}  // namespace

HidReportLengths parse_report_descriptor(const uint8_t* data, size_t size) {
    HidReportLengths result;
    if (data == nullptr && size != 0) return result;
    auto bits = std::make_unique<BitTable>();
    Globals g;
    std::array<Globals, kMaxPushDepth> stack{};
    size_t depth = 0;
    bool numbered = false;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t prefix = data[pos];
        if (prefix == kLongItem) {
            // Long items carry their data size in the next byte, and nothing we count.
            if (size - pos < 3 || size - pos - 3 < data[pos + 1]) return result;
            pos += 3 + size_t{data[pos + 1]};
            continue;
        }
        const size_t length = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (size - pos - 1 < length) return result;
        const uint32_t value = item_value(data + pos + 1, length);
        if (!apply_item(static_cast<uint8_t>(prefix & 0xFC), value, g, stack, depth, *bits,
                        numbered))
            return result;
        pos += 1 + length;
    }
    result.valid = true;
    result.numbered = numbered;
    result.input = longest_report((*bits)[0]);
    result.output = longest_report((*bits)[1]);
    result.feature = longest_report((*bits)[2]);
    return result;
}

}  // namespace orvelo
