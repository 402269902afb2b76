// The hub's view for benchmarks that drive downloads: it only counts how they end.
#pragma once

#include <string>

#include "app/corvelo_hub.h"

namespace orvelo::bench {

struct NullView : HubView {
    bool connected = false;
    int ended = 0;
    TransferEnd last;
    void SetPaneText(int, const std::string&) override {}
    void SetProgress(int) override {}
    void ShowMessage(const std::string&) override {}
    void OnLinkChanged(const LinkState& state) override { connected = state.hidConnected; }
    void OnTransferEnded(const TransferEnd& end) override {
        ++ended;
        last = end;
    }
};

}  // namespace orvelo::bench
