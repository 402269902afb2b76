// Turns Ctrl+C in the terminal and SIGTERM into a Qt signal on the GUI thread, so that they end
// the program through the same steps as the window's close box.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvelo {

class TerminationWatch : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatch(QObject* parent = nullptr);

signals:
    void terminationRequested(int signo);

private:
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace orvelo
