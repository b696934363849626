// SPDX-License-Identifier: MIT
#include "configuration.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString baseWithoutSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

Configuration Configuration::load()
{
    // The file is named explicitly: the INI format's own naming would look for "parlon.ini".
    const QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                     + "/Parlon/parlon.conf"_L1,
                             QSettings::IniFormat);
    const QString override = baseWithoutSlash(qEnvironmentVariable("PARLON_SERVICE"));
    const QString base = override.isEmpty()
            ? baseWithoutSlash(settings.value("services/base"_L1, QString::fromLatin1(DefaultServiceBase)).toString())
            : override;

    // With PARLON_SERVICE set, the environment wins over every address in the file.
    const auto address = [&](QLatin1StringView key, const QString &fallback) {
        return override.isEmpty() ? settings.value(key, fallback).toString() : fallback;
    };

    Configuration c;
    c.translateServiceBase = QUrl(address("services/translate"_L1, base));
    c.detectServiceBase = QUrl(address("services/detect"_L1, base));
    c.pageServiceBase = QUrl(address("services/page"_L1, base));
    c.speechServiceBase = QUrl(address("services/speech"_L1, base));
    c.providerRoot = QUrl(address("services/root"_L1, base + u'/'));
    c.termsPage = address("pages/terms"_L1, base + "/terms"_L1);
    c.errorsPage = address("pages/errors"_L1, base + "/errors"_L1);
    c.homePage = address("pages/home"_L1, base + u'/');
    c.supportEmail = settings.value("support/email"_L1, u"support@parlon.invalid"_s).toString();
    c.supportName = settings.value("support/name"_L1, u"Parlon support"_s).toString();
    // A time-out or limit that is not a positive number keeps its default: no wait may be
    // endless and no answer unbounded.
    const auto positive = [&](QLatin1StringView key, int fallback) {
        bool ok = false;
        const int value = settings.value(key).toInt(&ok);
        return ok && value > 0 ? value : fallback;
    };
    const QString voice = qEnvironmentVariable("PARLON_SPEECH_VOICE").trimmed();
    c.speechVoice = voice.isEmpty() ? settings.value("speech/voice"_L1).toString().trimmed() : voice;
    c.connectTimeoutMs = positive("network/connectTimeoutMs"_L1, c.connectTimeoutMs);
    c.idleTimeoutMs = positive("network/idleTimeoutMs"_L1, c.idleTimeoutMs);
    c.requestTimeoutMs = positive("network/requestTimeoutMs"_L1, c.requestTimeoutMs);
    c.lowSpeedBytes = positive("network/lowSpeedBytes"_L1, c.lowSpeedBytes);
    c.lowSpeedSeconds = positive("network/lowSpeedSeconds"_L1, c.lowSpeedSeconds);
    {
        bool ok = false;
        const qint64 bytes = settings.value("network/maxAnswerBytes"_L1).toLongLong(&ok);
        if (ok && bytes > 0)
            c.maxAnswerBytes = bytes;
    }

    const QString home = qEnvironmentVariable("PARLON_HOME");
    c.installationFolder = withTrailingSlash(
            home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Parlon"_L1
                           : QDir::cleanPath(QDir(home).absolutePath()));
    c.cacheFolder = withTrailingSlash(
            home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Parlon"_L1
                           : c.installationFolder + "cache"_L1);
    return c;
}

} // namespace Parlon
