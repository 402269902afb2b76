// The picture page m_dlg1: open a JPEG or GIF, see it (or its animation) in the preview, choose
// what it becomes on the device and send it; three more buttons ask for the clock, the display
// toggle and the format. Every request goes to the main window as a notification record.
#pragma once

#include <QWidget>
#include <memory>
#include <mutex>

#include "picture/picture_conversion.h"
#include "platform/notify.h"

namespace Ui {
class m_dlg1;
}

namespace orvelo {

namespace gui {
class FileChooser;
class PicturePreview;
}  // namespace gui

class m_dlg1 : public QWidget {
    Q_OBJECT
public:
    explicit m_dlg1(QWidget* parent = nullptr);
    ~m_dlg1() override;

    // Opens a picture as if it had been chosen in the file dialog (the main window calls it for
    // a dropped file). The extension decides: .jpg/.jpeg are converted, .gif is copied and
    // played. A picture that cannot be used leaves the preview, the canvas, "jpg.bin" and a
    // playing animation as they were, and pictureRefused says why. True when it was taken.
    bool OpenPicture(const QString& path);

    // Ends a playing animation and waits for its thread (the window's shutdown).
    void StopAnimation();

    // The file dialog behind "open file"; tests put their own in its place.
    void SetFileChooser(gui::FileChooser* chooser);

    gui::PicturePreview* Preview() const;
    // The canvas as the conversion and the animation write it.
    PictureCanvas CanvasSnapshot() const { return m_picture.snapshot(); }
    bool AnimationRunning() const { return m_picture.m_pGifThread.joinable(); }

    // The main window, receiver of every record; set by the main window after creating the page.
    WindowHandle m_hMainWnd = 0;

signals:
    // A picture was refused, or "jpg.bin" could not be written: the reason in words. The
    // window shows it in its transfer pane.
    void pictureRefused(const QString& reason);
    // A picture became the preview and "jpg.bin".
    void pictureOpened(const QString& path);

private:
    // The GIF animation's frames cross to the GUI thread through this slot: the animation
    // thread leaves its newest frame here and asks for one delivery, never waiting for the
    // GUI thread; a frame that arrives before the last one was shown replaces it.
    struct FrameMailbox {
        std::mutex lock;
        std::unique_ptr<PictureCanvas> frame;
        bool deliveryAsked = false;
    };

    void OnInitDialog();
    void OnOpenPicture();
    void OnSendPicture();
    void OnRequest(uint32_t code);
    bool OpenJpeg(const QString& path);
    bool OpenGif(const QString& path);
    void Refuse(const QString& reason);
    // Worded in the window's language as it is at this moment.
    void Refuse(const PictureRefusal& why);
    // Stops the animation and forgets any frame of it not yet shown.
    void EndAnimation();
    void PostFrame(const PictureCanvas& frame);  // animation thread
    void ShowPostedFrame();                      // GUI thread

    std::unique_ptr<Ui::m_dlg1> m_ui;
    gui::FileChooser* m_fileChooser;
    FrameMailbox m_mailbox;  // declared before m_picture: it outlives the animation thread
    PictureState m_picture;
};

}  // namespace orvelo
