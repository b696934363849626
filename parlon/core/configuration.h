// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

namespace Parlon {

// Where the component finds its services and pages and keeps its files. Read from
// ~/.config/Parlon/parlon.conf (QSettings, INI format) with defaults that point at the local
// service; PARLON_SERVICE=http://host:port points every service and page at one base
// address, and PARLON_HOME moves the working folder to $PARLON_HOME/Kiv/.
//
// Keys: services/translate, services/detect (the translation service's host), services/page
// (the translation page host), services/speech, services/root (the provider's root, used as
// the connection test); pages/terms, pages/errors, pages/home; support/email, support/name;
// network/connectTimeoutMs (how long the connection test waits for an answer, default
// 10000) and network/idleTimeoutMs (how long a read may receive nothing before it fails as a
// lost connection, default 60000); network/requestTimeoutMs (the longest a service request
// may take in all, however its answer trickles in, default 120000); network/lowSpeedBytes and
// network/lowSpeedSeconds (a download that receives fewer bytes than that in that many
// seconds fails, defaults 1 and 60); network/maxAnswerBytes (the largest answer a service
// request may bring, default 64 MB); speech/voice (a fixed voice for Speak).
class Configuration
{
public:
    static constexpr auto DefaultServiceBase = "http://127.0.0.1:47801";

    // Reads the settings file and the environment afresh.
    static Configuration load();

    QUrl translateServiceBase;
    QUrl detectServiceBase;
    QUrl pageServiceBase;
    QUrl speechServiceBase;
    QUrl providerRoot;
    QString termsPage;
    QString errorsPage;
    QString homePage;
    QString supportEmail;
    QString supportName;

    // speech/voice: a synthesiser voice ("en", "sv", "de") used for every text instead of the
    // voice of the text's own language; PARLON_SPEECH_VOICE overrides it.
    QString speechVoice;

    int connectTimeoutMs = 10000;
    int idleTimeoutMs = 60000;
    int requestTimeoutMs = 120000;
    int lowSpeedBytes = 1;
    int lowSpeedSeconds = 60;
    qint64 maxAnswerBytes = qint64(64) * 1024 * 1024;

    // The folder that stands for the component's own installation folder, with a trailing "/".
    QString installationFolder;
    // The folder of data that may be thrown away (network cache, data of reads), with a
    // trailing "/": $PARLON_HOME/cache/ when PARLON_HOME is set, else the user's cache folder.
    QString cacheFolder;
};

} // namespace Parlon
