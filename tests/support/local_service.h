// SPDX-License-Identifier: MIT
#pragma once

// The real parlon-service for a test: started on a free port of the loopback interface with
// the test's options (an engine, faults), stopped when the test is done. The one launcher of
// the service for every test, those of the component and those of the service itself.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

class LocalService
{
public:
    // Starts $PARLON_BIN/parlon-service --port 0 with the given arguments, for example
    // {"--engine", "echo", "--faults", "latency=100"}, and waits for its address. Its request
    // log keeps the texts (--log-text), since tests check what the component sent.
    explicit LocalService(const QStringList &arguments = {})
    {
        start(QStringList{QStringLiteral("--log-text")} + arguments);
    }

    // Not started yet: the test may set up process() first, then call start().
    enum class Start { Later };
    explicit LocalService(Start) {}

    ~LocalService() { stop(); }

    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    // Starts the service with --port 0 and exactly these arguments, and waits for its first
    // line; false (with errorString()) when it did not start or said something else.
    bool start(const QStringList &arguments)
    {
        m_process.setProgram(program());
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("%1 did not start: %2").arg(program(), m_process.errorString());
            return false;
        }
        const QDeadlineTimer deadline(30000);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        m_firstLine = m_process.readLine().trimmed();
        const QByteArray prefix = "listening on ";
        if (!m_firstLine.startsWith(prefix)) {
            m_error = QStringLiteral("parlon-service said '%1' (%2)")
                              .arg(QString::fromUtf8(m_firstLine), QString::fromUtf8(errorOutput()));
            return false;
        }
        m_address = QString::fromLatin1(m_firstLine.mid(prefix.size()));
        m_port = QUrl(m_address).port(0);
        return m_port != 0;
    }

    // Stops the service with SIGTERM; true when it ended on its own with status 0.
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // The service's program: parlon-service in $PARLON_BIN.
    static QString program() { return qEnvironmentVariable("PARLON_BIN") + QStringLiteral("/parlon-service"); }

    bool isRunning() const { return !m_address.isEmpty() && m_process.state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    // http://127.0.0.1:PORT
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }
    // What the service printed first ("listening on http://127.0.0.1:PORT").
    QByteArray firstLine() const { return m_firstLine; }
    // An address of this service; the path and query are taken byte for byte.
    QUrl url(const QByteArray &pathAndQuery) const
    {
        return QUrl::fromEncoded(m_address.toLatin1() + pathAndQuery, QUrl::StrictMode);
    }
    QProcess &process() { return m_process; }

    // Points the services and pages of every component created from now on at this service.
    void exportAddress() const { qputenv("PARLON_SERVICE", m_address.toLatin1()); }

    // Everything the service wrote to its error output so far: its request log and warnings.
    QByteArray errorOutput()
    {
        m_errorOutput += m_process.readAllStandardError();
        return m_errorOutput;
    }

    // The requests served so far, one "METHOD TARGET STATUS ..." line each, from the log.
    QStringList requests()
    {
        QStringList lines = QString::fromUtf8(errorOutput()).split(u'\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString &line) { return !line.startsWith(QStringLiteral("GET ")) && !line.startsWith(QStringLiteral("HEAD ")); });
        return lines;
    }

private:
    QProcess m_process;
    QString m_address;
    quint16 m_port = 0;
    QByteArray m_firstLine;
    QString m_error;
    QByteArray m_errorOutput;
};
