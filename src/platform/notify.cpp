/*
 * Builds fixed-size notification records and delivers them to registered windows. Senders fill a
 * record, and send_notify takes the target handle from word 0, looks it up in a mutex-guarded
 * table and calls the window's OnNotify through the UI dispatcher. A window has to be registered
 * before records can reach it, and the table holds plain pointers it does not own.
 */
#include "platform/notify.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/ui_loop.h"

namespace orvelo {

uint32_t NotifyRecord::word(size_t index) const {
    const uint8_t* p = bytes.data() + index * 4;
    // Each byte is widened before its shift, so a top byte of 0x80 or more never lands in a signed
    // int's sign bit.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void NotifyRecord::set_word(size_t index, uint32_t value) {
    uint8_t* p = bytes.data() + index * 4;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

size_t NotifyRecord::payload_size() const {
    // Word 5 is whatever the sender stored: 5000 yields 1000, so a reader stays inside the record.
    return std::min<size_t>(word(5), kMaxPayload);
}

bool make_notify_record(NotifyRecord& rec, WindowHandle target, uint32_t code, const void* payload,
                        size_t length) {
    // Checked before the first write, so a refused record keeps its old contents.
    if (length > NotifyRecord::kMaxPayload) return false;
    rec.set_word(0, target);
    rec.set_word(1, 0xFFFFFFFF);
    rec.set_word(2, code);
    rec.set_word(3, 0xFFFFFFFF);
    rec.set_word(4, code);
    rec.set_word(5, static_cast<uint32_t>(length));
    // An empty payload may come with a null pointer, which memcpy must not be given.
    if (length != 0) std::memcpy(rec.bytes.data() + NotifyRecord::kPayloadOffset, payload, length);
    return true;
}

NotifyRecord make_progress_record(WindowHandle target, uint32_t code, uint32_t value) {
    NotifyRecord rec;
    rec.set_word(0, target);
    rec.set_word(1, 0xFFFFFFFF);
    rec.set_word(2, code);
    rec.set_word(3, 0xFFFFFFFF);
    rec.set_word(4, 0xFFFFFFFF);
    rec.set_word(5, value);
    return rec;
}

namespace {

struct WindowTable {
    std::mutex mutex;
    std::unordered_map<WindowHandle, NotifyTarget*> targets;
    // Counts up from 16, which keeps early handles clear of 0, the value for no window.
    WindowHandle next = 0x10;
};

WindowTable& windows() {
    static WindowTable table;
    return table;
}

NotifyTarget* find_window(WindowHandle handle) {
    auto& table = windows();
    std::lock_guard lock(table.mutex);
    auto it = table.targets.find(handle);
    // The lock ends with this return, so OnNotify runs without it and may itself register or
    // unregister windows.
    return it == table.targets.end() ? nullptr : it->second;
}

}  // namespace

WindowHandle register_window(NotifyTarget* target) {
    auto& table = windows();
    std::lock_guard lock(table.mutex);
    WindowHandle handle = table.next++;
    table.targets[handle] = target;
    return handle;
}

void unregister_window(WindowHandle handle) {
    auto& table = windows();
    std::lock_guard lock(table.mutex);
    table.targets.erase(handle);
}

intptr_t send_notify(const NotifyRecord& rec) {
    // Stays 0 if deliver finds no window or is never run.
    intptr_t result = 0;
    // The window is looked up on the UI thread itself, so that a window closed there cannot
    // be called after it has gone.
    auto deliver = [&] {
        if (NotifyTarget* target = find_window(rec.word(0))) result = target->OnNotify(rec);
    };
    UiDispatcher* ui = ui_dispatcher();
    if (ui == nullptr) {
        // Without a dispatcher the handler runs on the caller's own thread.
        deliver();
    } else {
        ui->Invoke(deliver);
    }
    return result;
}

intptr_t notify_main_window(WindowHandle target, uint32_t code, const void* payload,
                            uint16_t length) {
    NotifyRecord rec;
    if (!make_notify_record(rec, target, code, payload, length)) return -1;
    return send_notify(rec);
}

}  // namespace orvelo
