// Small helpers shared by the window tests: a file dialog that answers from a list, a
// throw-away working folder (where "jpg.bin" is written), and the paths of test pictures.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui/file_chooser.h"
#include "platform/notify.h"

namespace orvelo::test {

// Answers each file dialog with the next queued path ("" = the user cancelled) and keeps the
// filters it was shown.
struct ScriptedChooser : gui::FileChooser {
    std::deque<QString> answers;
    std::vector<QStringList> shownFilters;

    QString ChooseFileToOpen(QWidget*, const QStringList& filters) override {
        shownFilters.push_back(filters);
        if (answers.empty()) return {};
        QString next = answers.front();
        answers.pop_front();
        return next;
    }
};

// Makes a fresh folder the working folder for the test's life, as the window's "jpg.bin" is
// named relative to it.
class WorkingFolder {
public:
    WorkingFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

inline std::vector<uint8_t> read_bytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const QString& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline QString testdata(const char* relative) {
    return QStringLiteral(ORVELO_TESTDATA "/") + QString::fromUtf8(relative);
}

// Serves Qt's events until pred() holds or the time is up. Returns pred().
inline bool serve_qt_until(const std::function<bool()>& pred, int timeoutMs) {
    if (pred()) return true;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (pred() || timer.elapsed() > timeoutMs) loop.quit();
    });
    tick.start();
    loop.exec();
    return pred();
}

// Serves Qt's events for a while.
inline void serve_qt_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    serve_qt_until([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// The push button whose visible text is `text`, as assistive technology finds it.
template <typename Button = QPushButton>
Button* button_with_text(QWidget* parent, const QString& text) {
    for (Button* b : parent->findChildren<Button*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

inline std::vector<uint8_t> payload_of(const NotifyRecord& rec) {
    return {rec.payload(), rec.payload() + rec.payload_size()};
}

}  // namespace orvelo::test
