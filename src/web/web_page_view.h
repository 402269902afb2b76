// The page's PageView: every call the page model makes on the session thread is posted to the
// browser's main thread without waiting, in the order made, where view_web.js hands it to the
// page's JavaScript `view`. A question waits for the page's answer on the session thread only.
#pragma once

#include <string>

#include "app/firmware_dialog_model.h"
#include "app/page_view.h"

namespace orvelo::web {

class SessionThread;

class WebPageView : public PageView {
public:
    explicit WebPageView(SessionThread& session) : m_session(session) {}

    void SetPaneText(int pane, const std::string& text) override;
    void SetProgress(int position) override;
    void SetNote(const std::string& text) override;
    void SetEnabled(PageControl control, bool enabled) override;
    void ShowFrame(const PictureCanvas& frame) override;
    void ShowChoices(const PictureChoices& choices) override;
    void ShowDeviceScreen(const PictureCanvas& screen) override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    void OfferDeviceAccessFix(const std::string& title, const std::string& text) override;
    void RunLater(std::function<void()> fn) override;

    // The settings interface's writes: the page keeps them in its storage.
    void StoreSetting(const std::string& name, const std::string& value);
    // What the firmware dialog shows now.
    void ShowFirmwareDialog(const FirmwareDialogModel& model);

private:
    SessionThread& m_session;
};

}  // namespace orvelo::web
