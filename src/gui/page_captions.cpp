/*
 * Matches the entries of a page description to live widgets by controlId and writes each caption
 * where that kind of widget shows it.
 */
#include "gui/page_captions.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include "gui/gui_texts.h"

namespace orvelo::gui {

QWidget* control_by_id(const QWidget* page, int id) {
    // The search covers nested children too; if two share an identifier, the first one found wins.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        const QVariant value = child->property("controlId");
        // Without the validity check, a widget lacking the property would read as 0 and match id
        // 0.
        if (value.isValid() && value.toInt() == id) return child;
    }
    return nullptr;
}

void set_page_captions(QWidget* page, const PageDescription& description) {
    for (const PageControlInfo& control : description.controls) {
        if (!has_caption(control)) continue;
        QWidget* widget = control_by_id(page, control.id);
        const QString caption = qs(control_caption(control));
        // A colour button gets its caption as accessible name and tooltip, not as text. A null
        // widget fails all three tests, so a missing control is skipped.
        if (widget != nullptr && control.kind == ControlKind::kColourButton) {
            widget->setAccessibleName(caption);
            widget->setToolTip(caption);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(caption);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(caption);
    }
}

}  // namespace orvelo::gui
