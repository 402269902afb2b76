// One pane of the status bar: a plain label whose text is always the whole text (what
// assistive technology reads and what the tests see), drawn shortened with "…" when the pane is
// too narrow for it, with the whole text as its tooltip. Panes keep their equal widths even for
// a long reason such as a refused picture's.
#pragma once

#include <QLabel>

namespace orvelo {

class StatusPane : public QLabel {
    Q_OBJECT
public:
    explicit StatusPane(QWidget* parent = nullptr);

    // The text as drawn in the pane's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvelo
