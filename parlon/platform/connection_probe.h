// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace Parlon {

// Tells whether an address answers: a fresh HEAD request (not from the cache, not stored in
// it) that counts as answered once the host has taken the request, or when the server sends
// any answer, whatever its status. The request goes over connections of the probe's own,
// so that it never waits behind the manager's other requests. It ends with one finished() signal, at the latest when the
// time-out runs out.
class ConnectionProbe : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionProbe(QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~ConnectionProbe() override;

    void start(const QUrl &address, int timeoutMs);
    bool isFinished() const { return m_finished; }
    bool answered() const { return m_answered; }
    QString errorText() const { return m_errorText; }

Q_SIGNALS:
    void finished();

private:
    void finish(bool answered, const QString &errorText);

    QPointer<QNetworkAccessManager> m_manager;
    QNetworkAccessManager *m_connections = nullptr; // the test's own, a child of the probe
    QPointer<QNetworkReply> m_reply;
    QTimer m_timeout;
    bool m_started = false;
    bool m_finished = false;
    bool m_answered = false;
    QString m_errorText;
};

} // namespace Parlon
