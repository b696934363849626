#pragma once

// Internal state and routines of the component, shared by its subsystems. Each subsystem
// keeps its members in its own section; the routines here are the meeting points named in
// the design (ShowMessage, ResolveLanguage, GetLanguageName, ...).

#include "configuration.h"
#include "kiv.h"
#include "language_catalogue.h"
#include "../downloads/download_record.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;

namespace Parlon {

class DownloadQueue;

class KivPrivate
{
public:
    explicit KivPrivate(Kiv *component);
    static KivPrivate *get(Kiv *component) { return component->d.get(); }

    // Runs the creation sequence; reports a failed step as the resource failure.
    void create();
    void destroy();

    // ---- Reporting ----
    // The single message-box routine: silent mode, default caption, system-modal bit, owner.
    int showMessage(const QString &text, int style, const QString &caption = {},
                    QWidget *owner = nullptr, bool force = false);
    void raiseTranslationDone(short percentDone, const QString &info, bool noError, int chars = 0,
                              int words = 0, int bytesSent = 0, int bytesReceived = 0,
                              int charsPerSecond = 0, int milliseconds = 0,
                              const QString &detectedLanguage = {});
    void raiseSendingInfo(const QString &info, bool isError);
    // Fails the member being called with an error the caller sees (an automation error).
    void raiseError(int code, const QString &description);
    // Asks the host window to repaint and lets pending events run.
    void refreshHost();

    // ---- Languages ----
    enum class Role { To, From };
    QString resolveLanguage(const QVariant &value, Role role, QString &englishName, qint16 &index);
    QString getLanguageName(const QVariant &value, bool wantCode, bool systemLabel, bool unknownLabel);
    QString interfaceText(int n) const { return interfaceTexts.value(n); }

    // ---- Files ----
    // Creates one folder (its parent must exist); shows the system's text on failure.
    bool makeDir(const QString &path);

    Kiv *q;
    Configuration configuration;

    // Shell state
    QString errorText;
    bool silentMode = false;
    short maxUri = 2048;
    QString googleVersion;
    QString googleKey;
    QString googleUserIP;
    bool translateModeGT = false;
    bool translateModeAsync = false;
    QString pathKiv;
    bool startingUp = false;
    QTimer *tmr = nullptr;

    // Languages
    QString systemLanguageName;
    LanguageCatalogue catalogue;

    // Interface texts
    QStringList englishTexts;
    QStringList interfaceTexts;
    QString interfaceCode;

    // Translation job
    bool isTranslating = false;

    // ---- Detection and web pages ----

    // ---- Interface texts and translation ----

    // ---- Downloads ----
    // The download list (parlon/downloads), also the translation engine's transport: a
    // request is downloadFile(url, {}, 0 or 16); its record's Status reaches 6 when the
    // answer is in the file named by the record's AsyncReadTempFile, and a failed read sets
    // errorText. Each routine behaves as the public member of the same name.
    std::unique_ptr<DownloadQueue> downloads;
    // DownloadFile: the index of the new record, 0 when nothing was started.
    int downloadFile(const QString &url, const QString &saveToPath = {}, int asyncMode = 0,
                     const DownloadOptions &options = {});
    // DownloadCancel: target is a record index, an ID or a URL (an invalid variant: none).
    void downloadCancel(bool onlyLatestAdded = false, const QVariant &target = {});
    void downloadResetData();
    // DownloadMax (setting it empties the list) and DownloadMode.
    short downloadMax() const;
    void setDownloadMax(short value);
    bool downloadMode() const;
    void setDownloadMode(bool value);
    // A copy of the record at index (Status 0 when the index holds no download).
    DownloadRecord downloadRecord(int index) const;
    // True when the provider's root answers a fresh request within the connection time-out.
    // Lets events other than user input run while it waits.
    bool internetConnected();
    // The component's network access: the manager whose disk cache the reader shares.
    QNetworkAccessManager *network();
    // The system's millisecond tick count, as a signed 32-bit number.
    int tickCount() const;
    // The list, made on first use (creation makes it at its step 19).
    DownloadQueue &downloadQueue();
    QNetworkAccessManager *networkManager = nullptr; // made by network(); a child of the component

    // ---- Speech and audio ----

    // ---- Encodings ----

    // ---- Files ----

    // ---- Text output ----

    // ---- Dialogs ----

    // ---- Captions, menus, flags ----

    // ---- System and shell ----
};

} // namespace Parlon
