/*
 * Draws a label's text shortened to the width it has at each paint. The stored text is never
 * changed, so a wider pane shows more of it at the next paint.
 */
#include "gui/status_pane.h"

#include <QPainter>
#include <QStyle>

namespace orvelo {

StatusPane::StatusPane(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setIndent(4);
    // Equal panes: the width comes from the stretch alone, never from a pane's text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString StatusPane::ShownText() const {
    // The indent comes off both sides, as in paintEvent's area: contents 100 wide with indent 4
    // leave 92.
    const int room = contentsRect().width() - 2 * indent();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
}

void StatusPane::paintEvent(QPaintEvent* event) {
    // QFrame's painting draws the border alone; QLabel's would also draw the unshortened text
    // beneath.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(indent(), 0, -indent(), 0);
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

}  // namespace orvelo
