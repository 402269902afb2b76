// A window for tests: keeps every record it is sent and the thread that handled it.
#pragma once

#include <thread>
#include <vector>

#include "platform/notify.h"

namespace orvelo::test {

struct RecordingTarget : NotifyTarget {
    std::vector<NotifyRecord> records;
    std::vector<std::thread::id> threads;
    intptr_t result = 0;

    intptr_t OnNotify(const NotifyRecord& rec) override {
        records.push_back(rec);
        threads.push_back(std::this_thread::get_id());
        return result;
    }
    std::vector<NotifyRecord> of(uint32_t code) const {
        std::vector<NotifyRecord> out;
        for (const auto& r : records)
            if (r.code() == code) out.push_back(r);
        return out;
    }
};

}  // namespace orvelo::test
