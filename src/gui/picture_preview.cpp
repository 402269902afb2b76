#include "gui/picture_preview.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/texts/choice_texts.h"
#include "app/texts/page_texts.h"
#include "gui/gui_texts.h"

namespace orvelo::gui {

int preview_scale(qreal devicePixelRatio) {
    return std::max(1, static_cast<int>(std::lround(devicePixelRatio)));
}

PicturePreview::PicturePreview(QWidget* parent)
    : QWidget(parent), m_frame(std::make_unique<PictureCanvas>()) {
    // Every pixel is painted each time; nothing behind it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(qs(page_text(PageText::PreviewName)));
}

void PicturePreview::SetFrame(const PictureCanvas& frame) {
    *m_frame = frame;
    m_enlargedScale = 0;
    ++m_framesShown;
    update();
    emit frameShown();
}

QSize PicturePreview::sizeHint() const {
    const qreal dpr = devicePixelRatioF();
    const int scale = preview_scale(dpr);
    // Logical pixels that hold the whole-factor picture; exactly 160 x 128 at whole ratios.
    return {static_cast<int>(std::ceil(kCanvasWidth * scale / dpr - 1e-9)),
            static_cast<int>(std::ceil(kCanvasHeight * scale / dpr - 1e-9))};
}

void PicturePreview::changeEvent(QEvent* event) {
    // Moved to a screen of another density: the whole-factor size may change with it.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::StyleChange) {
        if (preview_scale(devicePixelRatioF()) != m_scale) updateGeometry();
    }
    QWidget::changeEvent(event);
}

QImage& PicturePreview::Enlarged(int scale) {
    if (m_enlargedScale == scale) return m_enlarged;
    const int width = kCanvasWidth * scale;
    if (m_enlarged.width() != width)
        m_enlarged = QImage(width, kCanvasHeight * scale, QImage::Format_RGB32);
    for (int y = 0; y < kCanvasHeight; ++y) {
        auto* first = reinterpret_cast<uint32_t*>(m_enlarged.scanLine(y * scale));
        const uint32_t* source = &m_frame->pixels[static_cast<size_t>(y * kCanvasWidth)];
        for (int x = 0; x < kCanvasWidth; ++x) std::fill_n(first + x * scale, scale, source[x]);
        for (int k = 1; k < scale; ++k)
            std::memcpy(m_enlarged.scanLine(y * scale + k), first, static_cast<size_t>(width) * 4);
    }
    m_enlargedScale = scale;
    return m_enlarged;
}

void PicturePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The density of what is painted on: the screen's, or a picture's when rendered into one.
    const qreal dpr = painter.device()->devicePixelRatioF();
    const int scale = preview_scale(dpr);
    if (preview_scale(devicePixelRatioF()) != m_scale) {
        m_scale = preview_scale(devicePixelRatioF());
        updateGeometry();
    }
    // The canvas words are 0x00RRGGBB, which is Format_RGB32's layout (its top byte is unused).
    const QImage canvas(reinterpret_cast<const uchar*>(m_frame->pixels.data()), kCanvasWidth,
                        kCanvasHeight, kCanvasWidth * 4, QImage::Format_RGB32);
    if (dpr == 1.0) {
        painter.drawImage(QPoint(0, 0), canvas);
    } else {
        // Enlarged by whole factors in device pixels, then drawn at the screen's ratio, so each
        // canvas pixel covers exactly scale x scale device pixels.
        QImage& enlarged = Enlarged(scale);
        enlarged.setDevicePixelRatio(dpr);
        painter.drawImage(QPointF(0, 0), enlarged);
    }
    // Whatever the layout gave beyond the picture stays the window's colour.
    const QRect picture(0, 0, static_cast<int>(std::ceil(kCanvasWidth * scale / dpr)),
                        static_cast<int>(std::ceil(kCanvasHeight * scale / dpr)));
    const QRegion rest = QRegion(rect()) - picture;
    for (const QRect& r : rest) painter.fillRect(r, palette().window());
}

}  // namespace orvelo::gui

namespace orvelo::gui {

void PicturePreview::SetDraggable(bool draggable) {
    if (draggable == m_draggable) return;
    m_draggable = draggable;
    m_dragging = m_dragging && draggable;
    setCursor(draggable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    // Reached by Tab and moved by the arrow keys only while it can be moved.
    setFocusPolicy(draggable ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleDescription(draggable ? qs(choice_text(ChoiceText::CropHint)) : QString());
    setToolTip(accessibleDescription());
}

void PicturePreview::mousePressEvent(QMouseEvent* event) {
    if (!m_draggable || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_pressedAt = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void PicturePreview::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    // Logical pixels to canvas pixels: the picture is drawn at a whole factor of device pixels.
    const qreal perCanvas = preview_scale(devicePixelRatioF()) / devicePixelRatioF();
    const QPointF moved = (event->position() - m_pressedAt) / perCanvas;
    emit dragged(moved.x(), moved.y());
}

void PicturePreview::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setCursor(m_draggable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    emit dropped();
}

void PicturePreview::keyPressEvent(QKeyEvent* event) {
    int dx = 0, dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    if (!m_draggable || m_dragging) return QWidget::keyPressEvent(event);
    emit arrowed(dx, dy);
}

}  // namespace orvelo::gui
