// A HubView that keeps everything the hub shows, for tests.
#pragma once

#include <string>
#include <vector>

#include "app/corvelo_hub.h"

namespace orvelo::test {

struct RecordingView : HubView {
    std::string panes[4];
    std::vector<int> progress;
    std::vector<std::string> transferTexts;
    std::vector<std::string> messages;

    void SetPaneText(int pane, const std::string& text) override {
        panes[pane] = text;
        if (pane == kStatusPaneTransfer) transferTexts.push_back(text);
    }
    void SetProgress(int position) override { progress.push_back(position); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace orvelo::test
