#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Parlon {

class KivPrivate;

// The component. Its public interface is this class's meta-object: hosts create it by the
// name "Parlon.Kiv" and use it only by name (properties, invokable methods, signals). The
// names are the interface's own. Optional arguments are C++ default arguments (so a call
// with fewer arguments finds its own method entry); by-reference arguments are pointers, so
// a caller sees what the member writes, and a null pointer stands for a missing optional one.
//
// Members that are properties taking arguments are invokable methods marked by a class-info
// entry "Property:<name>"; members hidden from object browsers carry "Hidden:<name>", and
// those hidden from property browsers "NonBrowsable:<name>". Enumerations with display names
// carry "Enum:<name>" with "value=display name" pairs separated by ";".
class Kiv : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ProgID", "Parlon.Kiv")
    Q_CLASSINFO("TypeLibrary", "Parlon")
    Q_CLASSINFO("TypeLibraryVersion", "1.0")
    Q_CLASSINFO("HelpString", "Translate between more than 50 languages, using Google Ajax (Kiv)")
    Q_CLASSINFO("TypeLibraryId", "{4c37e712-c810-4e41-a86d-fff1975f9383}")
    Q_CLASSINFO("ClassId", "{45e1c1de-2dc5-4bc5-9f23-c07f93d263db}")
    Q_CLASSINFO("InterfaceId", "{635a132d-61e2-4616-a2eb-43b614536c5e}")
    Q_CLASSINFO("EventsId", "{370ba351-7c9d-4f75-9b19-953689afeef3}")

    // ---- Shell ----
    Q_PROPERTY(QString Version READ version CONSTANT)
    Q_PROPERTY(QString Title READ title CONSTANT)
    Q_PROPERTY(QString GoogleVersion READ googleVersion WRITE setGoogleVersion)
    Q_PROPERTY(QString GoogleKey READ googleKey WRITE setGoogleKey)
    Q_PROPERTY(QString GoogleUserIP READ googleUserIP WRITE setGoogleUserIP)
    Q_PROPERTY(bool TranslateModeGT READ translateModeGT WRITE setTranslateModeGT)
    Q_PROPERTY(bool TranslateModeAsync READ translateModeAsync WRITE setTranslateModeAsync)
    Q_PROPERTY(bool SilentMode READ silentMode WRITE setSilentMode)
    Q_PROPERTY(short MaxURI READ maxUri WRITE setMaxUri)
    Q_PROPERTY(QString PathKiv READ pathKiv)
    Q_PROPERTY(int hWnd READ windowHandle32)
    Q_PROPERTY(int hdc READ deviceContextHandle)
    Q_PROPERTY(QString InterfaceCode READ interfaceCode)
    Q_CLASSINFO("Hidden:TranslateModeGT", "true")
    Q_CLASSINFO("Hidden:TranslateModeAsync", "true")
    Q_CLASSINFO("Hidden:GoogleVersion", "true")
    Q_CLASSINFO("Hidden:GoogleKey", "true")
    Q_CLASSINFO("Hidden:GoogleUserIP", "true")
    Q_CLASSINFO("NonBrowsable:SilentMode", "true")
    Q_CLASSINFO("NonBrowsable:MaxURI", "true")

    // ---- Languages ----
    Q_CLASSINFO("Property:LanguageCount", "get")
    Q_CLASSINFO("Property:Language", "get")
    Q_CLASSINFO("Enum:LanguageTypes", "0=Ajax Language Pairs;1=Ajax Language Enum;2=Google Translate")
    Q_CLASSINFO("Enum:LanguageInfo", "0=English Name;1=Kiv Interface Name;2=Native Name;3=Language Code")

    // ---- Translation: properties and class info ----

    // ---- Detection and web pages: properties and class info ----

    // ---- Interface texts and translation: properties and class info ----

    // ---- Downloads: properties and class info ----
    Q_PROPERTY(bool DownloadMode READ downloadMode WRITE setDownloadMode)
    Q_PROPERTY(short DownloadMax READ downloadMax WRITE setDownloadMax)
    Q_PROPERTY(int DowloadCountAll READ dowloadCountAll)
    Q_PROPERTY(int DowloadCountInterupted READ dowloadCountInterupted)
    Q_PROPERTY(int DowloadCountInQueue READ dowloadCountInQueue)
    Q_PROPERTY(int DowloadCountCompleted READ dowloadCountCompleted)
    Q_PROPERTY(int DowloadCountDownloading READ dowloadCountDownloading)
    Q_CLASSINFO("Hidden:DownloadMode", "true")
    Q_CLASSINFO("Hidden:DownloadMax", "true")

    // ---- Speech and audio: properties and class info ----

    // ---- Encodings: properties and class info ----

    // ---- Files: properties and class info ----

    // ---- Text output: properties and class info ----

    // ---- Dialogs: properties and class info ----

    // ---- Captions, menus, flags: properties and class info ----

    // ---- System and shell: properties and class info ----

public:
    enum LanguageTypes { AjaxLanguagePairs = 0, AjaxLanguageEnum = 1, GoogleTranslate = 2 };
    Q_ENUM(LanguageTypes)
    enum LanguageInfo { EnglishName = 0, KivInterfaceName = 1, NativeName = 2, LanguageCode = 3 };
    Q_ENUM(LanguageInfo)

    explicit Kiv(QWidget *parent = nullptr);
    ~Kiv() override;

    QSize sizeHint() const override { return {32, 32}; }

    // ---- Shell ----
    QString version() const;
    QString title() const;
    QString googleVersion() const;
    void setGoogleVersion(const QString &value);
    QString googleKey() const;
    void setGoogleKey(const QString &value);
    QString googleUserIP() const;
    void setGoogleUserIP(const QString &value);
    bool translateModeGT() const;
    void setTranslateModeGT(bool value);
    bool translateModeAsync() const;
    void setTranslateModeAsync(bool value);
    bool silentMode() const;
    void setSilentMode(bool value);
    short maxUri() const;
    void setMaxUri(short value);
    QString pathKiv() const;
    int windowHandle32();
    int deviceContextHandle();
    QString interfaceCode() const;

    Q_INVOKABLE QString GetAPIError(int ErrCode = 0);

    // ---- Languages ----
    Q_INVOKABLE short LanguageCount(int *LanguageType = nullptr);
    Q_INVOKABLE QString Language(short Index, int *InfoType = nullptr, int *LanguageType = nullptr);
    Q_INVOKABLE short GetLanguageIndex(QString *LanguageNameOrCode, int *LanguageType = nullptr);
    Q_INVOKABLE bool LanguageIsRTL(QVariant *IndexOrLanguageOrCode);

    // ---- Translation ----

    // ---- Detection and web pages ----

    // ---- Interface texts and translation ----

    // ---- Downloads ----
    bool downloadMode() const;
    void setDownloadMode(bool value);
    short downloadMax() const;
    void setDownloadMax(short value);
    int dowloadCountAll() const;
    int dowloadCountInterupted() const;
    int dowloadCountInQueue() const;
    int dowloadCountCompleted() const;
    int dowloadCountDownloading() const;
    // Every argument goes by reference; none is changed.
    Q_INVOKABLE int DownloadFile(QString *URL, QString *SaveToPath = nullptr, int *AsyncMode = nullptr,
                                 bool *DontSaveFile = nullptr, bool *RunFileWhenDownloaded = nullptr,
                                 bool *ShowSaveAsWhenDownloaded = nullptr, bool *KillFileWhenDownloaded = nullptr,
                                 bool *CreateBackupIfFileExists = nullptr, bool *ShowMsgboxResult = nullptr,
                                 bool *ReturnDataInByteArray = nullptr, bool *DeleteCachedDataWhenDone = nullptr);
    Q_INVOKABLE void DownloadCancel(bool OnlyLatestAdded = false, const QVariant &OnlyURLOrIndexOrID = QVariant());
    Q_INVOKABLE void DownloadResetData();
    Q_INVOKABLE void DownloadsRefresh();

    // ---- Speech and audio ----

    // ---- Encodings ----

    // ---- Files ----

    // ---- Text output ----

    // ---- Dialogs ----

    // ---- Captions, menus, flags ----

    // ---- System and shell ----

Q_SIGNALS:
    // The interface's events, in their order: Downloading, DownloadDetails, DownloadComplete,
    // WhileTranslating, TranslationDone, SendingInfo, WhileSpeaking.
    // ---- Download events ----
    // Where all running downloads stand; what a handler writes into the arguments is dropped.
    void Downloading(short *PercentComplete, QString *Info, int *EstSecLeft, int *BytesTotal, int *BytesDownloaded,
                     int *BytesPerSec, int *nFilesLeft, QString *NextFileName, short *NextFilePercent);
    // One download; the arguments after ID are the record's own fields, and what a handler
    // writes into them governs the rest of the download.
    void DownloadDetails(short Index, const QString &ID, int *Status, QString *URL, QString *SaveToFile,
                         int *FileSizeBytes, int *DownloadedBytes, short *PercentCompleted, int *BytesPerSec,
                         QDateTime *StartTime, int *StartTick, int *LastTick, bool *DontSaveFile,
                         bool *RunFileWhenDownloaded, bool *ShowSaveAsWhenDownloaded, bool *KillFileWhenDownloaded,
                         bool *CreateBackupIfFileExists, bool *ShowMsgboxResult, QString *AsyncReadURL,
                         QString *AsyncReadFromIP, QString *AsyncReadTempFile, QString *AsyncReadFileType);
    // A download finished, failed to start or to complete, or the list was emptied.
    void DownloadComplete(QString *FromURL, QString *ToFile, QString *Info, int *BytesDownloaded, int *MilliSecElapsed,
                          int *nFilesLeft, int *ErrorNumber, QByteArray *DataByteArray);

    // ---- Translation events ----
    void TranslationDone(short PercentDone, const QString &sInfo, bool *NoError, int nChrs, int nWords,
                         int BytesSent, int BytesReceived, int ChrPerSec, int MilliSecElapsed,
                         const QString &DetectedLanguage);
    void SendingInfo(const QString &sInfo, bool IsError);
    // ---- Speech events ----

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class KivPrivate;
    std::unique_ptr<KivPrivate> d;
};

} // namespace Parlon
