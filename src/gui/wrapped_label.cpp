/*
 * Measures and paints wrapped text with the same QTextLayout routine, so the height reserved is
 * the height drawn. A new text or a resize leads to FitHeight, which turns the present width into
 * a minimum height that the parent layout respects.
 */
#include "gui/wrapped_label.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace orvelo::gui {

namespace {

// Lays `text` out in lines of `width`; gives the height they take.
qreal lay_out(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    // createLine gives an invalid line once the text is used up, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Margins can exceed a very narrow label, so the width is held at 1 or more.
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedLabel::SetWrappedText(const QString& text) {
    setText(text);
    FitHeight();
    update();
}

void WrappedLabel::FitHeight() {
    const int needed = heightForWidth(width());
    // Setting the minimum asks for a new layout, which may resize the label and come back here; an
    // unchanged height ends that round.
    if (needed != minimumHeight()) setMinimumHeight(needed);
}

void WrappedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    FitHeight();
}

int WrappedLabel::heightForWidth(int width) const {
    if (text().isEmpty()) return 0;
    QTextLayout layout(text(), font());
    const QMargins m = contentsMargins();
    // Rounded up so that the last line is not cut: a height of 49.5 reserves 50.
    return static_cast<int>(std::ceil(lay_out(layout, width - m.left() - m.right()))) + m.top() +
           m.bottom();
}

QSize WrappedLabel::sizeHint() const {
    // Before the label has a width, 400 stands in for it.
    return {0, heightForWidth(width() > 0 ? width() : 400)};
}

QSize WrappedLabel::minimumSizeHint() const {
    return {0, 0};
}

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextLayout layout(text(), font());
    lay_out(layout, contentsRect().width());
    layout.draw(&painter, contentsRect().topLeft());
}

}  // namespace orvelo::gui
