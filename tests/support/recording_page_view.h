// A PageView that keeps everything the page model tells it, for tests: what each pane says,
// the bar, the line under the preview, the controls, the frames, the messages and questions
// (answered from a script, No when none is left), and the work asked for later, which the
// test runs when it chooses.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/page_view.h"

namespace orvelo::test {

struct RecordingPageView : PageView {
    std::array<std::string, 3> panes;
    int progress = -1;
    std::string note;
    std::array<bool, static_cast<size_t>(PageControl::kCount)> enabled{};
    std::vector<PictureCanvas> frames;
    std::vector<PictureChoices> choices;
    std::vector<PictureCanvas> deviceScreens;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::vector<std::pair<std::string, std::string>> accessOffers;

    void SetPaneText(int pane, const std::string& text) override {
        panes.at(static_cast<size_t>(pane)) = text;
    }
    void SetProgress(int position) override { progress = position; }
    void SetNote(const std::string& text) override { note = text; }
    void SetEnabled(PageControl control, bool on) override {
        enabled.at(static_cast<size_t>(control)) = on;
    }
    void ShowFrame(const PictureCanvas& frame) override { frames.push_back(frame); }
    void ShowChoices(const PictureChoices& shown) override { choices.push_back(shown); }
    void ShowDeviceScreen(const PictureCanvas& screen) override { deviceScreens.push_back(screen); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void OfferDeviceAccessFix(const std::string& title, const std::string& text) override {
        accessOffers.emplace_back(title, text);
    }
    void RunLater(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(m_laterLock);
        m_later.push_back(std::move(fn));
    }

    bool Enabled(PageControl control) const { return enabled.at(static_cast<size_t>(control)); }
    bool AllEnabled(bool on) const {
        for (bool e : enabled)
            if (e != on) return false;
        return true;
    }
    size_t LaterPending() {
        std::lock_guard<std::mutex> lock(m_laterLock);
        return m_later.size();
    }
    // Runs the work asked for so far (and what it asks for in turn), as the UI thread would.
    void RunPending() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> lock(m_laterLock);
                if (m_later.empty()) return;
                fn = std::move(m_later.front());
                m_later.pop_front();
            }
            fn();
        }
    }

private:
    std::mutex m_laterLock;
    std::deque<std::function<void()>> m_later;
};

}  // namespace orvelo::test
