// Stand-ins for the picture page, the test page and the port and firmware dialog until their
// real classes are built; they carry the members the main window fills and calls.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <array>

#include "platform/notify.h"

namespace orvelo {

class m_dlg1 : public QWidget {
    Q_OBJECT
public:
    explicit m_dlg1(QWidget* parent = nullptr) : QWidget(parent) {}
    void OpenPicture(const QString& path) { m_lastOpened = path; }
    void StopAnimation() {}
    WindowHandle m_hMainWnd = 0;
    QString m_lastOpened;
signals:
    void pictureRefused(QString reason);
};

class m_dlg2 : public QWidget {
    Q_OBJECT
public:
    explicit m_dlg2(QWidget* parent = nullptr) : QWidget(parent) {}
    WindowHandle m_hMainWnd = 0;
};

class CommPort_dlg : public QDialog {
    Q_OBJECT
public:
    explicit CommPort_dlg(QWidget* parent = nullptr) : QDialog(parent) {
        setWindowTitle(QStringLiteral("orvelo"));
    }
    WindowHandle m_hMainWnd = 0;
    std::array<QString, 64> m_comNames;
    QString m_firmwarePath;
};

}  // namespace orvelo
