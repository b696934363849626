// SPDX-License-Identifier: MIT
#pragma once

#include "translation/request_transport.h"

namespace Parlon {

class KivPrivate;

// The translation engine's requests carried by the component's download list, in transport
// mode: a request is a download without a target whose answer stays in the read's file.
class DownloadListTransport final : public RequestTransport
{
public:
    explicit DownloadListTransport(KivPrivate &component) : d(component) {}

    void prepareJob(int requests) override;
    void reset() override;
    int queue(const QString &address, bool bypassCache = false) override;
    State state(int record) const override;
    Outcome outcome(int record) const override;
    QString answerFile(int record) const override;
    bool anyFailed() const override;
    void answerTaken(int record) override;
    void cancel(int record) override;
    void cancelAll() override;
    Ending wait(int record) override;
    Outcome download(const QString &address, const QString &file) override;
    void forgetCachedAnswer(const QString &address) override;

private:
    KivPrivate &d;
};

} // namespace Parlon
