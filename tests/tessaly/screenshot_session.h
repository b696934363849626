// SPDX-License-Identifier: MIT
#pragma once

// What the screenshot programs share: the set-up once the application exists (icon theme,
// output folder, a local service and a PARLON_HOME of their own), letting events run for a
// while, and pictures of a window with its open menus written to the folder.

#include "local_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

class ScreenshotSession
{
public:
    // The pictures go to argv[1] (default ./screenshots). The service is started from beside
    // the program unless PARLON_BIN says otherwise; every component made from now on uses it.
    ScreenshotSession(int argc, char *argv[])
        : m_folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"))
    {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        QDir().mkpath(m_folder);
        if (qEnvironmentVariableIsEmpty("PARLON_BIN"))
            qputenv("PARLON_BIN", QCoreApplication::applicationDirPath().toLocal8Bit());
        if (!m_service.start({QStringLiteral("--log-text")})) {
            std::fprintf(stderr, "%s\n", qPrintable(m_service.errorString()));
            return;
        }
        m_service.exportAddress();
        qputenv("PARLON_HOME", m_home.path().toUtf8());
    }

    bool isReady() const { return m_service.isRunning(); }
    QString folder() const { return m_folder; }
    LocalService &service() { return m_service; }

    // Writes a picture into the folder and says so.
    bool save(const QImage &image, const QString &name) const
    {
        const QString path = QDir(m_folder).filePath(name);
        const bool ok = image.save(path);
        std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
        std::fflush(ok ? stdout : stderr);
        return ok;
    }

private:
    QString m_folder;
    LocalService m_service{LocalService::Start::Later};
    QTemporaryDir m_home;
};

// Lets events run for ms milliseconds.
inline void settle(int ms = 200)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets events run until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        settle(50);
    return condition();
}

// The window with the open menus drawn over it where they stand on the screen.
inline QImage picture(QWidget *window, const QList<QWidget *> &popups = {})
{
    QRect area = window->frameGeometry();
    for (QWidget *popup : popups)
        area |= popup->geometry();
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(QColor(0x50, 0x50, 0x58));
    QPainter painter(&image);
    painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    for (QWidget *popup : popups)
        painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    return image;
}
