// The report descriptor comes from whatever device is plugged in.
#include <cstddef>
#include <cstdint>

#include "platform/hid/linux/hid_report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvelo::HidReportLengths r = orvelo::parse_report_descriptor(data, size);
    if (!r.valid && (r.input != 0 || r.output != 0 || r.feature != 0)) __builtin_trap();
    return 0;
}
