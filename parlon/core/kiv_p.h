#pragma once

// Internal state and routines of the component, shared by its subsystems. Each subsystem
// keeps its members in its own section; the routines here are the meeting points named in
// the design (ShowMessage, ResolveLanguage, GetLanguageName, ...).

#include "configuration.h"
#include "kiv.h"
#include "language_catalogue.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace Parlon {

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
    QString interfaceSource;   // the English source of a language file (209 lines, CR LF between)
    QString languageFile;      // the language file last read or written
    bool haveAcceptGoogleTerms = false;
    // Switches the interface language (the member TranslateInterface); see kiv_localisation.cpp.
    bool translateInterface(const QVariant &language);
    // The consent record's file, and reading it at creation (an invalid record is deleted).
    QString consentRecordFile();
    void readConsentRecord();
    void writeConsentRecord(bool accepted);
    QStringList catalogueEnglishNames() const; // rows 1..107

    // ---- Downloads ----

    // ---- Speech and audio ----

    // ---- Encodings ----

    // ---- Files ----

    // ---- Text output ----

    // ---- Dialogs ----

    // ---- Captions, menus, flags ----

    // ---- System and shell ----
};

} // namespace Parlon
