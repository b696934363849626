// SPDX-License-Identifier: MIT
#pragma once

// Internal state and routines of the component, shared by its subsystems. Each subsystem
// keeps its members in its own section; the routines here are the meeting points named in
// the design (ShowMessage, ResolveLanguage, GetLanguageName, ...).

#include "kiv.h"
#include "core/component_services.h"
#include "core/configuration.h"
#include "core/language_catalogue.h"
#include "core/language_resolver.h"
#include "downloads/download_host.h"
#include "downloads/download_record.h"
#include "localisation/interface_language.h"
#include "speech/speech_host.h"
#include "text/text_files.h"
#include "translation/translation_host.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Parlon {

class Captions;
class DownloadQueue;
class FormTranslations;
class SpeechState;

// The component's own part: it owns every subsystem's state and implements the interfaces
// through which the subsystems ask for what lies outside them.
class KivPrivate final : public DownloadHost,
                         public TranslationHost,
                         public SpeechHost,
                         public InterfaceLanguageHost
{
public:
    explicit KivPrivate(Kiv *component);
    ~KivPrivate();
    static KivPrivate *get(Kiv *component) { return component->d.get(); }

    // Runs the creation sequence; reports a failed step as the resource failure.
    void create();
    // The steps of the creation sequence, in their order; each returns its failure's description.
    std::optional<QString> createUnicodeBlockTable();
    std::optional<QString> createFormTranslationCache();
    std::optional<QString> createEnglishTexts();
    std::optional<QString> createLanguages();
    std::optional<QString> createEnglishInterface();
    std::optional<QString> createWorkingFolder();
    std::optional<QString> createEnglishLanguageFile();
    std::optional<QString> createListsAndConsent();
    void destroy();

    // ---- Reporting ----
    // The single message-box routine: silent mode, default caption, system-modal bit, owner.
    int showMessage(const QString &text, int style, const QString &caption = {},
                    QWidget *owner = nullptr, bool force = false) override;
    void raiseTranslationDone(short percentDone, const QString &info, bool noError, int chars = 0,
                              int words = 0, int bytesSent = 0, int bytesReceived = 0,
                              int charsPerSecond = 0, int milliseconds = 0,
                              const QString &detectedLanguage = {}) override;
    void raiseWhileTranslating(short percentDone, const QString &info, int characters, int charactersTotal,
                               int bytesSent, int bytesReceived, int charactersPerSecond, int milliseconds,
                               const QString &detectedLanguage, const QString &detectedLanguageTo) override;
    void raiseSendingInfo(const QString &info, bool isError) override;
    // Fails the member being called with an error the caller sees (an automation error).
    void raiseError(int code, const QString &description);
    // Asks the host window to repaint and lets pending events run.
    void refreshHost();

    // ---- Languages ----
    // Every language argument is resolved by the one resolver (parlon/core).
    using Role = LanguageResolver::Role;
    QString resolveLanguage(const QVariant &value, Role role, QString &englishName, qint16 &index)
    {
        return languages.resolve(value, role, englishName, index);
    }
    QString getLanguageName(const QVariant &value, bool wantCode, bool systemLabel, bool unknownLabel) override
    {
        return languages.name(value, wantCode, systemLabel, unknownLabel);
    }
    QString interfaceText(int n) const override { return interfaceLanguage.interfaceTexts.value(n); }
    // The English text of an interface text number, whatever the interface language.
    QString englishText(int n) const { return interfaceLanguage.englishTexts.value(n); }

    // Creates one folder (its parent must exist); shows the system's text on failure.
    bool makeDir(const QString &path) override { return files.makeDir(path); }

    // ---- What the subsystems ask of the component ----
    // Where the component works and how it reports: the subsystems share it through state().
    ComponentState &state() override { return sharedState; }
    const ComponentState &state() const { return sharedState; }
    QObject *lifetime() override;
    TranslationState &translationState() override { return translation; }
    bool translationRunning() const override { return translation.isTranslating; }
    QString chooseSaveFile(const QString &title, const QString &folder, const QString &defaultName,
                           const QString &defaultExtension) override;
    // The download list's notices and its question, as message boxes.
    void tellUser(DownloadNotice notice, const Outcome &outcome) override;
    bool askToOpen(const Outcome &delivered) override;
    std::optional<QString> loadAnswerFile(const QString &file) override { return files.load(file); }
    bool consentGiven() const override { return interfaceLanguage.consentGiven; }
    void openTermsPage() override;
    void recordConsent() override;

    Kiv *q;

    // Shell state
    QTimer *tmr = nullptr;

    // Languages
    QString systemLanguageName;
    LanguageCatalogue catalogue;
    LanguageResolver languages{*this, catalogue};

    // The interface texts and language files (parlon/localisation).
    InterfaceLanguage interfaceLanguage{*this, catalogue, languages};

    // ---- Translation ----
    // The translation engine's state: the running job, how a cancel reaches it, the settings
    // of its requests.
    TranslationState translation;
    // Private_Translate: the text translated from fromCode (empty: detected first) to toCode,
    // with the job's events, messages and requests. errorText is left set only by an early exit
    // (busy, consent refused, no text, no working folder); every other ending clears it, and
    // succeeded (when given) tells whether the job ended without an error.
    QString privateTranslate(const QString &text, const QString &toCode, const QString &fromCode, bool &clearCache,
                             const QString &caption = {}, bool *succeeded = nullptr);
    // TranslateCancel: the running job (or detection, or page fetch) ends at its next poll.
    void translateCancel(bool quietly);
    // PollCancel: lets pending events run; true when a cancel request ends the operation now.
    bool pollCancel() override;
    // KillTempFiles: deletes the files that match pattern (default PathKiv + "*.tmp").
    void killTempFiles(const QString &pattern = {}) override;
    // ReadAnswerField: a field of a service answer (a Translation::AnswerField). A missing
    // translated text is reported to the user by its cause; "4" when the user chose Retry,
    // which retry (when given) tells apart from a translation that reads "4".
    QString readAnswerField(const QString &answer, int field, const QString &toCode, const QString &fromCode,
                            const QString &requestAddress, bool *retry = nullptr) override;
    // Lets pending events run; when there are none, waits a little for the next one.
    void waitForEvents() override;

    // ---- Detection and web pages ----
    // DetectLanguage and GetTextFromURL, by a LanguageDetector (parlon/translation) over the
    // download list.
    QString detectLanguage(const QString &text, bool showMessageBox, bool *reliable = nullptr,
                           QVariant *confidence = nullptr) override;
    QString getTextFromURL(const QString &url);

    // ---- What interface translation asks of the component ----
    std::optional<QString> loadTextFile(const QString &file) override;
    bool saveTextFile(const QString &file, const QString &text, bool createBackupIfExists) override;
    QString translateText(const QString &text, const QString &toCode, const QString &fromCode,
                          const QString &caption, bool *succeeded) override;
    QString userName() override;
    void interfaceLanguageChanged() override;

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
    bool internetConnected() override;
    // The component's network access: the manager whose disk cache the reader shares.
    QNetworkAccessManager *network() override;
    // The address downloaded into file through the same access and cache, waiting for the end
    // (events other than user input run); the idle time-out applies. False when it failed.
    bool downloadToFile(const QString &address, const QString &file) override;
    // The address removed from the cache, so that the next read goes to the server.
    void forgetCachedAddress(const QString &address);
    // The system's millisecond tick count, as a signed 32-bit number.
    int tickCount() const override;
    // The list, made on first use (creation makes it at its step 19).
    DownloadQueue &downloadQueue();
    QNetworkAccessManager *networkManager = nullptr; // made by network(); a child of the component

    // ---- Speech and audio ----
    // The voice, its state, online speech and MP3 playback (parlon/speech); made when the
    // component is created, absent when creation stopped before it.
    std::unique_ptr<SpeechState> speech;
    void createSpeech();
    QString resolveSpeechLanguage(const QVariant &language) override;
    int requestLengthLimit() const override { return translation.maxUri; }
    void raiseWhileSpeaking(int selStart, int selLength) override;

    // ---- Encodings ----
    // A block of the Basic Multilingual Plane: one row of UnicodeBlockTable.
    struct UnicodeBlock
    {
        QString name;
        int rangeFrom = 0;
        int rangeTo = 0;
    };
    // 150 rows, filled once at creation from string resource 805.
    QList<UnicodeBlock> unicodeBlockTable;
    // Fills UnicodeBlockTable from its resource (creation step 1); a failure's description.
    std::optional<QString> buildUnicodeBlockTable();
    std::optional<QString> buildUnicodeBlockTable(const QString &resource);
    // The URL query form of a text ('Hej på dig!' gives 'Hej+p%C3%A5+dig%21') and back.
    QString encodeUniURL(const QString &text) const override;
    QString decodeUniURL(const QString &text) const;
    // The UTF-8 bytes of a text widened one character per byte through the ANSI code page, and back.
    QString encodeUTF8(const QString &text) const;
    QString decodeUTF8(const QString &text) const;
    // Text (up to its first U+0000) to the bytes of a code page (-1: the ANSI code page, Windows-1252)
    // and back (bytes up to the first zero); nothing when the code page or flags are not accepted.
    std::optional<QByteArray> convW2A(const QString &text, int codePage = -1, int flags = 0) const;
    std::optional<QString> convA2W(const QByteArray &bytes, int codePage = -1, int flags = 0) const;

    // ---- Files ----
    // The component's files (parlon/text); the routines the subsystems ask for forward to it.
    TextFiles files{*this};
    QString fileDoBackup(const QString &file, bool showMsgBox, const QString &extension, bool *succeeded,
                         bool keepOriginal) override
    {
        return files.backup(file, showMsgBox, extension, succeeded, keepOriginal);
    }
    bool fileExists(const QString &file) const override { return files.fileExists(file); }
    bool folderExists(const QString &folder) const override { return files.folderExists(folder); }
    bool fileNameValid(const QString &name) const override { return files.fileNameValid(name); }

    // ---- Text output ----
    // Saves text as an HTML page in UTF-8 (an existing file goes to a numbered backup).
    bool textW2HTML(const QString &text, const QString &toFile, const QString &title = {},
                    const QString &fontName = QStringLiteral("Tahoma"), int fontSize = 3, bool rightToLeft = false);
    // Word-wrapped text drawn on a widget or a PictureSurface; the height used, 0 when not drawn.
    int textWPrint(QObject *target, const QString &text, int percentMargin = 2, bool rightToLeft = false,
                   bool autoHeight = true);
    // Plain text of HTML: tags, scripts, styles and character references replaced by spaces.
    QString getTextFromHTML(const QString &html) const;
    // A size with unit letters: "1 K" for 1000, "1 kb" for 1024 bytes.
    QString formatKMG(const QVariant &number, bool isByte = false) const override;
    // A duration as "HH:MM:SS", from milliseconds optionally with ".mmm".
    QString formatSecToHMS(int seconds, bool isMilliSeconds = false, bool showDecimal = false) const override;
    // A long path shortened to its first three characters, "..." and its last pieces; pass "/"
    // as splitChr for this platform's paths.
    QString stripPathText(const QString &file, int maxLength = 45, const QString &splitChr = QStringLiteral("\\")) const override;

    // ---- Dialogs ----
    // The filter of the file dialogs when a caller gives none, in the interface language.
    QString defaultFileFilter;
    // Makes defaultFileFilter from the interface texts; called again after a language switch.
    void buildDefaultFileFilter();
    // The window a caller's window handle stands for (0 and unknown handles: none).
    QWidget *windowForHandle(int handle) const;

    // ---- Captions, menus, flags ----
    // The pictures, the menu flag cache and the menu caption table (parlon/captions); made
    // on first use, at the latest when the component is created.
    Captions &captions();
    std::unique_ptr<Captions> captionsState;

    // ---- Form translation ----
    // The stored form translations (parlon/localisation/form_translation.h); made on first use,
    // at the latest when the component is created.
    FormTranslations &formTranslations();
    std::unique_ptr<FormTranslations> formTranslationsState;

    // ---- System and shell ----
    // Opens one program, document or link (the Run member): never through a command
    // interpreter, failures ignored (the last system error tells what went wrong).
    void run(const QString &command, int windowStyle = Kiv::ActivateAndDisplay, bool wait = false);

private:
    ComponentState sharedState;
};

} // namespace Parlon
