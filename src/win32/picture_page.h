// The picture page, dialog template 130 (`m_dlg1`): forwards its presses to the page model and
// draws what the model tells the main window to show: the preview, the line under it and which
// buttons may be pressed.
#pragma once

#include <string>

#include "app/picture_page_model.h"
#include "win32/colour_dialog.h"
#include "win32/file_dialogs.h"
#include "win32/preview.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

class m_dlg1 {
public:
    // `deviceScreen`: the simulated device's screen is shown beside the preview.
    explicit m_dlg1(PicturePageModel& model, bool deviceScreen = false);
    ~m_dlg1();
    m_dlg1(const m_dlg1&) = delete;
    m_dlg1& operator=(const m_dlg1&) = delete;

    // Creates the page as a child of `parent` (the tab control), hidden. False on failure.
    bool Create(HWND parent);
    HWND hwnd() const { return m_hwnd; }

    void SetFrame(const PictureCanvas& frame);
    void SetNote(const std::string& textUtf8);
    void SetButtonEnabled(int id, bool enabled);
    // The picture choices as the model says.
    void ShowChoices(const PictureChoices& choices);
    void SetChoicesEnabled(bool enabled);
    void SetDeviceScreen(const PictureCanvas& screen);
    // Places the preview, the device's screen and the lines under them for the page's density.
    void Arrange(int dpi);
    // Where the preview and the device's screen are drawn, in the page's client coordinates
    // (the device's screen empty when there is none).
    const RECT& PreviewRect() const { return m_preview; }
    const RECT& DeviceScreenRect() const { return m_deviceRect; }
    const PictureCanvas& DeviceScreen() const { return m_deviceScreen; }

    // A picture chosen or dropped: handed to the model with the busy cursor shown meanwhile.
    void OpenPicture(const std::string& pathUtf8);
    void SetFileChooser(FileChooser* chooser);
    // The colour dialog behind the background button; tests put their own in its place.
    void SetColourChooser(ColourChooser* chooser);
    // The preview control, which takes the keyboard focus in crop mode.
    HWND PreviewWindow() const { return m_previewControl.hwnd(); }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int code);
    void OnPaint();
    void OnOpenPicture();
    void OnChoice(int id, int code);
    void OnBackground();
    // The swatch on the background button, as large as the button leaves room for.
    void ShowBackground(uint32_t rgb);
    void MoveCrop(int dx, int dy);
    // The mouse on the page: a press on the preview in crop mode drags the picture.
    bool OnMouse(UINT message, LPARAM lParam);
    // Moves the button column right by `dx` and widens the page with it.
    void Widen(int dx);
    void GrowForPreview(int dpi, int besides);
    // The row of choices under the preview: each control's size at `dpi` and the whole width.
    struct ChoiceRow {
        SIZE label, fit, swatch, smooth;
        int width;
    };
    ChoiceRow MeasureChoices(int dpi) const;
    void PlaceChoices(int dpi, const ChoiceRow& row);

    PicturePageModel& m_model;
    FileChooser* m_fileChooser;
    ColourChooser* m_colourChooser;
    HWND m_hwnd = nullptr;
    RECT m_preview{};
    PreviewControl m_previewControl;
    uint32_t m_background = 0;
    HBITMAP m_swatch = nullptr;
    bool m_showDevice;
    RECT m_deviceRect{};
    PictureCanvas m_deviceScreen;
    bool m_gifLine = false;
    bool m_cropDrag = false;
    bool m_dragging = false;
    POINT m_pressedAt{};
};

}  // namespace orvelo::win32
