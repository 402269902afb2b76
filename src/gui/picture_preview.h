// The 160 x 128 preview: the canvas words drawn as they are (QImage::Format_RGB32 over them),
// device pixel for device pixel. On a high-density screen every canvas pixel becomes a square
// of whole device pixels, never smoothed, so the preview stays as sharp as the device's screen.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "picture/picture_canvas.h"

namespace orvelo::gui {

// Device pixels per canvas pixel at a screen's device-pixel ratio: the nearest whole factor,
// at least 1.
int preview_scale(qreal devicePixelRatio);

class PicturePreview : public QWidget {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent = nullptr);

    // Takes a copy of the picture and repaints. GUI thread only.
    void SetFrame(const PictureCanvas& frame);
    const PictureCanvas& Frame() const { return *m_frame; }
    // Counts the frames taken, for tests that wait for the animation.
    quint64 FramesShown() const { return m_framesShown; }

    QSize sizeHint() const override;

    // Crop: the picture may be dragged with the mouse (or moved with the arrow keys) to choose
    // the part that shows. Off: presses do nothing.
    void SetDraggable(bool draggable);
    bool Draggable() const { return m_draggable; }

signals:
    // A new picture was taken (before it is painted).
    void frameShown();
    // The picture is being dragged: (dx, dy) canvas pixels since the press.
    void dragged(double dx, double dy);
    // The picture was let go.
    void dropped();
    // An arrow key while the picture can be moved: (dx, dy) its direction, each -1, 0 or 1.
    void arrowed(int dx, int dy);

public:
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The frame at `scale` device pixels a pixel, made once per frame and density.
    QImage& Enlarged(int scale);

    std::unique_ptr<PictureCanvas> m_frame;
    QImage m_enlarged;
    int m_enlargedScale = 0;  // 0: m_enlarged does not show the current frame
    quint64 m_framesShown = 0;
    int m_scale = 0;  // the factor the size hint was made for
    bool m_draggable = false;
    bool m_dragging = false;
    QPointF m_pressedAt;
};

}  // namespace orvelo::gui
