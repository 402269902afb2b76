// The picture page, dialog template 130 (`m_dlg1`): forwards its presses to the page model and
// draws what the model tells the main window to show: the preview, the line under it and which
// buttons may be pressed.
#pragma once

#include <string>

#include "app/picture_page_model.h"
#include "win32/file_dialogs.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

class m_dlg1 {
public:
    explicit m_dlg1(PicturePageModel& model);
    ~m_dlg1();
    m_dlg1(const m_dlg1&) = delete;
    m_dlg1& operator=(const m_dlg1&) = delete;

    // Creates the page as a child of `parent` (the tab control), hidden. False on failure.
    bool Create(HWND parent);
    HWND hwnd() const { return m_hwnd; }

    void SetFrame(const PictureCanvas& frame);
    void SetNote(const std::string& textUtf8);
    void SetButtonEnabled(int id, bool enabled);
    // Places the preview and the line under it for the page's density.
    void Arrange(int dpi);
    // Where the preview is drawn, in the page's client coordinates.
    const RECT& PreviewRect() const { return m_preview; }

    // A picture chosen or dropped: handed to the model with the busy cursor shown meanwhile.
    void OpenPicture(const std::string& pathUtf8);
    void SetFileChooser(FileChooser* chooser);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int code);
    void OnPaint();
    void OnOpenPicture();

    PicturePageModel& m_model;
    FileChooser* m_fileChooser;
    HWND m_hwnd = nullptr;
    RECT m_preview{};
    PictureCanvas m_canvas;
};

}  // namespace orvelo::win32
