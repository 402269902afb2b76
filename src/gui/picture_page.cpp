/*
 * Ties the widgets of the picture page to PicturePageModel in both directions. Presses, choices
 * and drags reach the model through Qt signals; its state comes back through ShowChoices and
 * SetChoicesEnabled, and m_showingChoices keeps that return trip from being forwarded again. The
 * constructor fills the controls before it connects them, so the initial values do not arrive at
 * the model as user choices. The model and the choosers are borrowed, so they must outlive their
 * use by the page.
 */
#include "gui/picture_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include "app/page_controls.h"
#include "app/picture_page_model.h"
#include "app/texts/choice_texts.h"
#include "app/texts/page_texts.h"
#include "gui/colour_chooser.h"
#include "gui/file_chooser.h"
#include "gui/gui_texts.h"
#include "gui/page_captions.h"
#include "gui/picture_preview.h"
#include "gui/wrapped_label.h"
#include "platform/trace.h"
#include "ui_picture_page.h"

namespace orvelo {

namespace {

// The busy cursor for as long as a picture is being read, converted and written.
class BusyCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore; nested BusyCursor objects
    // therefore unwind correctly.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single set.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

m_dlg1::m_dlg1(PicturePageModel& model, bool deviceScreen, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::m_dlg1>()),
      m_model(model),
      m_fileChooser(&gui::system_file_chooser()),
      m_colourChooser(&gui::system_colour_chooser()) {
    // The widgets exist only after setupUi, so this must come before everything that uses m_ui.
    m_ui->setupUi(this);
    // Runs before the connections below: filling the combo boxes changes their index, which would
    // otherwise call the model.
    OnInitDialog();
    connect(m_ui->openPictureButton, &QPushButton::clicked, this, &m_dlg1::OnOpenPicture);
    connect(m_ui->sendPictureButton, &QPushButton::clicked, this,
            [this] { m_model.SendPicture(); });
    connect(m_ui->syncTimeButton, &QPushButton::clicked, this, [this] { m_model.SyncTime(); });
    connect(m_ui->formatButton, &QPushButton::clicked, this, [this] { m_model.Format(); });
    connect(m_ui->pictureOrTimeButton, &QPushButton::clicked, this,
            [this] { m_model.PictureOrTime(); });
    // Needs no m_showingChoices guard, because this combo is filled only in OnInitDialog, before
    // this connection exists.
    connect(m_ui->pictureKindCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_model.ChoosePictureKind(index); });
    // "Button6" has no action: it keeps its place and its caption only.
    ConnectChoices();
    m_ui->deviceLabel->setVisible(deviceScreen);
    m_ui->deviceFrame->setVisible(deviceScreen);
}

void m_dlg1::ConnectChoices() {
    // An index of -1 means that nothing is selected, as after clear(), and has no FitMode to cast
    // to.
    connect(m_ui->fitCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showingChoices && index >= 0) m_model.ChooseFit(static_cast<FitMode>(index));
    });
    connect(m_ui->smoothCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showingChoices) m_model.ChooseSmooth(on);
    });
    connect(m_ui->gifFitCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showingChoices) m_model.ChooseGifFit(on);
    });
    // Sent for every mouse move, so it shows no busy cursor; the drop that ends the drag does.
    connect(m_ui->preview, &gui::PicturePreview::dragged, this,
            [this](double dx, double dy) { m_model.DragCrop(dx, dy); });
    connect(m_ui->preview, &gui::PicturePreview::dropped, this, [this] {
        BusyCursor busy;
        m_model.DropCrop();
    });
    connect(m_ui->preview, &gui::PicturePreview::arrowed, this, [this](int dx, int dy) {
        BusyCursor busy;
        m_model.MoveCrop(dx, dy);
    });
    connect(m_ui->backgroundButton, &QPushButton::clicked, this, &m_dlg1::OnChooseBackground);
}

void m_dlg1::OnChooseBackground() {
    // A press that reaches the button while the model has it off (automation can) asks nothing.
    if (!m_model.Enabled(PageControl::Choices)) return;
    // The dialog starts from the model's present background; an empty result leaves that colour as
    // it is.
    const std::optional<uint32_t> chosen =
        m_colourChooser->ChooseColour(this, m_model.Options().background);
    if (!chosen) return;
    // Created only after the dialog has closed, so the wait cursor does not cover the user's
    // choosing.
    BusyCursor busy;
    m_model.ChooseBackground(*chosen);
}

// Draws the swatch in device pixels so that it stays sharp: a 24 x 12 icon at ratio 2 becomes a 48
// x 24 pixmap.
void m_dlg1::ShowBackground(uint32_t rgb) {
    QPushButton* button = m_ui->backgroundButton;
    const qreal dpr = button->devicePixelRatioF();
    const QSize size = button->iconSize() * dpr;
    QPixmap swatch(size);
    // The mask keeps the 0xRRGGBB part only: 0xFF102030 becomes 0x102030.
    swatch.fill(QColor::fromRgb(rgb & 0xFFFFFF));
    {
        // Framed, so that a colour like the button's own is still seen as a swatch.
        QPainter painter(&swatch);
        painter.setPen(button->palette().color(QPalette::WindowText));
        // A one-pixel outline reaches one pixel past the given width and height, so both are
        // reduced by 1 to keep the right and bottom edges inside the pixmap.
        painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    }
    // Set after painting, because from here on the painter's coordinates would be logical pixels
    // and the frame above would be misplaced.
    swatch.setDevicePixelRatio(dpr);
    button->setIcon(QIcon(swatch));
}

void m_dlg1::ShowChoices(const PictureChoices& choices) {
    // The setters below emit their change signals before they return, so the flag needs to be up
    // only around them. Without it, showing the model's state would call the model again.
    m_showingChoices = true;
    // Relies on the combo rows standing in the order of the FitMode values, as the cast back in
    // ConnectChoices does.
    m_ui->fitCombo->setCurrentIndex(static_cast<int>(choices.fit));
    m_ui->smoothCheck->setChecked(choices.smooth);
    m_ui->gifFitCheck->setChecked(choices.gifFit);
    m_showingChoices = false;
    ShowBackground(choices.background);
    // An empty line hides both the label and its check box, so the two appear and disappear
    // together.
    const bool gifLine = !choices.gifLine.empty();
    m_ui->gifLabel->SetWrappedText(qs(choices.gifLine));
    m_ui->gifLabel->setVisible(gifLine);
    m_ui->gifFitCheck->setVisible(gifLine);
    m_ui->preview->SetDraggable(choices.cropDrag);
}

void m_dlg1::SetChoicesEnabled(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui->fitLabel), static_cast<QWidget*>(m_ui->fitCombo),
          static_cast<QWidget*>(m_ui->backgroundButton), static_cast<QWidget*>(m_ui->smoothCheck),
          static_cast<QWidget*>(m_ui->gifFitCheck)})
        w->setEnabled(enabled);
}

QComboBox* m_dlg1::FitCombo() const {
    return m_ui->fitCombo;
}

QCheckBox* m_dlg1::SmoothCheck() const {
    return m_ui->smoothCheck;
}

QCheckBox* m_dlg1::GifFitCheck() const {
    return m_ui->gifFitCheck;
}

QPushButton* m_dlg1::BackgroundButton() const {
    return m_ui->backgroundButton;
}

QLabel* m_dlg1::GifLabel() const {
    return m_ui->gifLabel;
}

gui::PicturePreview* m_dlg1::DeviceScreen() const {
    return m_ui->deviceScreen;
}

QLabel* m_dlg1::DeviceLabel() const {
    return m_ui->deviceLabel;
}

// Defined here, where ui_picture_page.h makes Ui::m_dlg1 complete; the header only declares it,
// and unique_ptr cannot delete an incomplete type.
m_dlg1::~m_dlg1() = default;

void m_dlg1::OnInitDialog() {
    trace("OnInitDialog\r\n");
    m_ui->pictureKindCombo->clear();
    m_ui->pictureKindCombo->addItem(qs(page_text(PageText::PowerOnPicture)));
    m_ui->pictureKindCombo->addItem(qs(page_text(PageText::PlayLoopPicture)));
    // Adding the first item to an empty combo selects row 0, so the model's own choice is set
    // after both items are in.
    m_ui->pictureKindCombo->setCurrentIndex(m_model.PictureKindIndex());
    gui::set_page_captions(this, picture_page_description());
    m_ui->fitCombo->clear();
    // Row numbers are cast to and from FitMode, so kFitModes must list the modes in the order of
    // their values, starting at 0.
    for (FitMode mode : kFitModes) m_ui->fitCombo->addItem(qs(fit_mode_text(mode)));
    m_ui->fitCombo->setAccessibleName(qs(choice_text(ChoiceText::FitName)));
    // Must come before ShowChoices, since ShowBackground takes the size of the swatch from the
    // icon size.
    m_ui->backgroundButton->setIconSize(QSize(24, 12));
    m_ui->gifLabel->hide();
    m_ui->gifFitCheck->hide();
    m_ui->deviceScreen->setAccessibleName(qs(choice_text(ChoiceText::DeviceScreenName)));
    // Comes last, when the fit rows exist; selecting a row in an empty combo would have no effect.
    ShowChoices(m_model.Choices());
}

void m_dlg1::SetFileChooser(gui::FileChooser* chooser) {
    // Null brings back the system chooser, so m_fileChooser is never null. The page does not own
    // the chooser.
    m_fileChooser = chooser != nullptr ? chooser : &gui::system_file_chooser();
}

void m_dlg1::SetColourChooser(gui::ColourChooser* chooser) {
    m_colourChooser = chooser != nullptr ? chooser : &gui::system_colour_chooser();
}

gui::PicturePreview* m_dlg1::Preview() const {
    return m_ui->preview;
}

QPushButton* m_dlg1::OpenButton() const {
    return m_ui->openPictureButton;
}

QPushButton* m_dlg1::SendButton() const {
    return m_ui->sendPictureButton;
}

QPushButton* m_dlg1::FormatButton() const {
    return m_ui->formatButton;
}

void m_dlg1::SetNote(const QString& text) {
    m_ui->noteLabel->SetWrappedText(text);
}

QString m_dlg1::Note() const {
    return m_ui->noteLabel->text();
}

void m_dlg1::OnOpenPicture() {
    const QString path = m_fileChooser->ChooseFileToOpen(this, gui::picture_file_filters());
    // An empty path means no file was chosen, and the current picture stays.
    if (path.isEmpty()) return;
    OpenPicture(path);
}

void m_dlg1::OpenPicture(const QString& path) {
    BusyCursor busy;
    // Paths reach the picture code as UTF-8; a name that is not valid UTF-8 keeps its bytes.
    m_model.OpenPicture(QFile::encodeName(path).toStdString());
}

}  // namespace orvelo
