/*
 * Draws label text cut to the width at hand. Each paint asks ShownText for the shortened lines, so
 * a resize leaves nothing stored to update and text() stays whole.
 */
#include "gui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace orvelo::gui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The width comes from the layout alone, never from the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::ShownText() const {
    const int room = std::max(contentsRect().width(), 0);
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines) line = fontMetrics().elidedText(line, Qt::ElideMiddle, room);
    return lines.join(QLatin1Char('\n'));
}

QSize ElidedLabel::sizeHint() const {
    // Line breaks plus one: "a\nb" asks for two line heights, an empty text for one.
    const int lines = static_cast<int>(text().count(QLatin1Char('\n'))) + 1;
    return {0, lines * fontMetrics().lineSpacing()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return sizeHint();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // Goes past QLabel's own paintEvent, which would draw the full text as well.
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace orvelo::gui
