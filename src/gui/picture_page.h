// The picture page m_dlg1: the combo box, the 160 x 128 preview, the line under it and the
// buttons. It forwards every press to the page model and draws what the model says; it
// decides nothing itself.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Ui {
class m_dlg1;
}

namespace orvelo {

class PicturePageModel;
struct PictureChoices;

namespace gui {
class ColourChooser;
class FileChooser;
class PicturePreview;
}  // namespace gui

class m_dlg1 : public QWidget {
    Q_OBJECT
public:
    // `deviceScreen`: the simulated device's screen is shown beside the preview.
    m_dlg1(PicturePageModel& model, bool deviceScreen = false, QWidget* parent = nullptr);
    ~m_dlg1() override;

    // The file dialog behind "open file"; tests put their own in its place.
    void SetFileChooser(gui::FileChooser* chooser);
    // The colour dialog behind the background button; tests put their own in its place.
    void SetColourChooser(gui::ColourChooser* chooser);
    // Opens a picture through the model with the busy cursor shown meanwhile (a dropped file).
    void OpenPicture(const QString& path);

    // What the window draws into.
    gui::PicturePreview* Preview() const;
    QPushButton* OpenButton() const;
    QPushButton* SendButton() const;
    QPushButton* FormatButton() const;
    void SetNote(const QString& text);
    QString Note() const;
    // The picture choices as the model says; nothing is forwarded back while they are set.
    void ShowChoices(const PictureChoices& choices);
    void SetChoicesEnabled(bool enabled);
    QComboBox* FitCombo() const;
    QCheckBox* SmoothCheck() const;
    QCheckBox* GifFitCheck() const;
    // Fit's background: a swatch of the colour, which opens the colour dialog.
    QPushButton* BackgroundButton() const;
    QLabel* GifLabel() const;
    gui::PicturePreview* DeviceScreen() const;
    QLabel* DeviceLabel() const;

private:
    void OnInitDialog();
    void OnOpenPicture();
    void ConnectChoices();
    void OnChooseBackground();
    void ShowBackground(uint32_t rgb);

    std::unique_ptr<Ui::m_dlg1> m_ui;
    PicturePageModel& m_model;
    gui::FileChooser* m_fileChooser;
    gui::ColourChooser* m_colourChooser;
    bool m_showingChoices = false;
};

}  // namespace orvelo
