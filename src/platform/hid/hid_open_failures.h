// The system backends' memory of interfaces that were present but could not be opened, so that
// the program can tell the user about a device it sees and may not use (typically no
// permission). Shared by every system's backend; the virtual bus has no such failures.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace orvelo {

class HidOpenFailures {
public:
    // Fills `result` with the failure and, when `remember`, keeps it until the interface opens
    // or goes away. Returns `result` for the backend's Open to give back.
    HidOpenResult& Failed(const std::string& path, bool permissionDenied, std::string message,
                          HidOpenResult& result, bool remember = true);
    // The interface opened: its earlier failure no longer holds.
    void Opened(const std::string& path);
    // The remembered failures of the interfaces in `present`.
    std::vector<HidOpenFailure> Present(const std::vector<HidInterfaceInfo>& present);

private:
    std::mutex m_mutex;
    std::map<std::string, HidOpenFailure> m_failures;
};

}  // namespace orvelo
