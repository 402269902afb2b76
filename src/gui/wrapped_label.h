// A label whose text is wrapped to its width wherever it must be: between words, and inside a
// word (a long file name) when one word alone is wider than the label. Its minimum height
// follows its width and its text, so its layout (and the window's smallest size with it) gives
// it every line; the text stays whole for assistive technology.
#pragma once

#include <QLabel>

namespace orvelo::gui {

class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(QWidget* parent = nullptr);

    // Sets the text and asks the layout for the lines it needs.
    void SetWrappedText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitHeight();
};

}  // namespace orvelo::gui
