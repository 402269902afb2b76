// A label that is never wider than the room its layout gives it: its text stays whole (what
// assistive technology reads and the tests see) but is drawn shortened with "…" in the middle,
// line by line, so that the start of a file's name and its extension both stay in sight.
#pragma once

#include <QLabel>

namespace orvelo::gui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn in the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvelo::gui
