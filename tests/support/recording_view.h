// A HubView that keeps everything the hub shows, for tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/corvelo_hub.h"

namespace orvelo::test {

// Each callback stores its arguments and returns at once, so a test drives the hub and then reads
// the fields. Most fields are histories in call order; panes hold just the latest text and
// portChanges is a bare count. Nothing here locks, so callbacks and the test's reads must not
// overlap.
struct RecordingView : HubView {
    std::string panes[4];
    std::vector<int> progress;
    std::vector<std::string> transferTexts;
    std::vector<std::string> messages;
    std::vector<TransferEnd> ends;
    std::vector<std::pair<uint32_t, DropReason>> dropped;
    std::vector<LinkState> links;
    int portChanges = 0;
    std::vector<std::pair<uint8_t, bool>> commands;

    void SetPaneText(int pane, const std::string& text) override {
        panes[pane] = text;
        // The pane keeps only its last text, so passing transfer texts would be lost without this
        // list.
        if (pane == kStatusPaneTransfer) transferTexts.push_back(text);
    }
    void SetProgress(int position) override { progress.push_back(position); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void OnTransferEnded(const TransferEnd& end) override { ends.push_back(end); }
    void OnRequestDropped(uint32_t code, DropReason reason) override {
        dropped.emplace_back(code, reason);
    }
    void OnLinkChanged(const LinkState& state) override { links.push_back(state); }
    void OnPortsChanged() override { ++portChanges; }
    void OnCommandSent(uint8_t command, bool sent) override {
        commands.emplace_back(command, sent);
    }
    // Judges by the newest link state; false until the first one arrives.
    bool HidConnected() const { return !links.empty() && links.back().hidConnected; }
};

}  // namespace orvelo::test
