#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class ComponentHandle;
class ComponentLibrary;
class UniLabel;
class UniText;
class cImageList;
class ucComboBoxEx;

// The main translator window. It holds one component, created by the name "Parlon.Kiv" and
// used only by name, two large text boxes (the text to translate and its translation),
// language pickers with flags, a line for quick detection, translation and speech, a
// statistics panel and the File, More and Help menus.
//
// The controls form arrays addressed by index, as the window's handlers use them; each has
// the object name of its array and index ("txt_0", "cmd_1", "lbl_13", "cmb_5", "chk_2",
// "img_9"), so that form translation and tests find them.
class frmU : public QMainWindow
{
    Q_OBJECT

public:
    // The windows the More menu opens (the form-translation demo, the download window and
    // the Unicode tools window) are made by factories given to the main window; an item
    // whose window has no factory is disabled.
    enum class ToolWindow { FormDemo, Downloader, UnicodeTools };
    using WindowFactory = std::function<QWidget *(frmU *mainWindow)>;

    explicit frmU(QWidget *parent = nullptr);
    ~frmU() override;

    // False when the component could not be created (errorString tells why).
    bool isValid() const;
    QString errorString() const { return m_error; }

    void setWindowFactory(ToolWindow which, WindowFactory factory);
    // The tool window, when it has been opened.
    QWidget *toolWindow(ToolWindow which) const;

    // The window's component, for the tool windows that share it.
    ComponentHandle &kiv() const { return *m_kiv; }
    QWidget *component() const { return m_component; }

    // Window state, for the tool windows and tests.
    int listType() const { return m_listType; }
    int systemListIndex() const { return m_systemListIndex; }
    bool isBusy() const { return m_busy; }
    bool lastFailed() const { return m_lastFailed; }
    bool speechStarted() const { return m_speechStarted; }
    int barWidth() const { return m_barWidth; }
    qint64 totalChars() const { return m_totalChars; }
    qint64 totalWords() const { return m_totalWords; }
    qint64 totalSent() const { return m_totalSent; }
    qint64 totalReceived() const { return m_totalReceived; }
    int avgCharsPerSec() const { return m_avgCharsPerSec; }
    int ttsSampleIndex() const { return m_ttsSampleIndex; }
    QTimer *speechTimer() const { return m_tmr; }
    const cImageList *flagList(int i) const { return m_flagLists[std::size_t(i)].get(); }

    // The menus' item arrays, by index (null for an index the array does not have).
    QAction *fileItem(int i) const { return m_mnuF.value(i); }
    QAction *moreItem(int i) const { return m_mnuO.value(i); }
    QAction *helpItem(int i) const { return m_mnuH.value(i); }
    // The three language submenus: 0 language pairs, 1 every catalogue row, 2 the other
    // translation mode's list.
    QMenu *languageMenu(int list) const { return m_languageMenus[std::size_t(list)]; }
    QMenu *moreMenu() const { return m_mnuOpt; }

    // Numbers as the statistics panel writes them: a space between the thousands and the
    // last three digits ("12 345"), none below 1000.
    static QString groupedNumber(qint64 value);

    // The handlers, by array index, as the controls call them.
    void cmdClick(int index);
    void cmbClick(int index);
    void chkClick(int index);
    void txtGotFocus(int index);
    void txtLostFocus(int index);
    void mnuFClick(int index);
    void mnuOClick(int index);
    void mnuHClick(int index);

    // Fills the pickers from the component's language lists (clearing them first when
    // asked), as at start-up.
    void fillPickers(bool clear);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void layOutControls();
    void placeComponent();
    void load();
    void buildMenus();
    void connectEvents();
    void onTimer();
    void unload();

    void whileTranslating(int percentDone, const QString &info, int nChrs, int chrsTotal, int bytesSent,
                          int bytesReceived, int chrPerSec, int milliSecElapsed, const QString &detected,
                          const QString &detectedTo);
    void translationDone(int percentDone, const QString &info, bool noError, int nChrs, int nWords, int bytesSent,
                         int bytesReceived, int chrPerSec, int milliSecElapsed, const QString &detected);
    void whileSpeaking(int selStart, int selLength);

    // Component calls used throughout.
    QString language(int index, int infoType, int listType);
    QString getString(int text, int language = 1);
    QString formatKMG(qint64 number, bool isByte = false);
    QString formatSecToHMS(int seconds, bool isMilliSeconds, bool showDecimal = false);
    int menuFlagSize();
    void msgBox(const QString &prompt, int buttons = 64);
    // Puts a picture beside the menu item with this caption through the component; false
    // when the component could not.
    bool putMenuPicture(const QString &caption, const QVariant &picture);

    void setBusyPointer(bool busy);
    void setCaption(int lbl, const QString &caption);
    void placeBar(int lbl, int left, int width);
    void showStartOfQuickText();
    void openToolWindow(ToolWindow which);

    std::unique_ptr<ComponentLibrary> m_library;
    QWidget *m_component = nullptr;
    ComponentHandle *m_kiv = nullptr;
    QString m_error;

    // Control arrays.
    QHash<int, UniText *> m_txt;
    QHash<int, QPushButton *> m_cmd;
    QHash<int, UniLabel *> m_lbl;
    QHash<int, ucComboBoxEx *> m_cmb;
    QHash<int, QCheckBox *> m_chk;
    QHash<int, QLabel *> m_img;
    QTimer *m_tmr = nullptr;
    QWidget *m_barStrip = nullptr;
    QHBoxLayout *m_statusLine = nullptr; // the status text, then the component

    // Menus.
    QMenu *m_mnuFile = nullptr;
    QMenu *m_mnuOpt = nullptr;
    QMenu *m_mnuHelp = nullptr;
    std::array<QMenu *, 3> m_languageMenus{};
    QList<QAction *> m_mnuF;
    QList<QAction *> m_mnuO;
    QList<QAction *> m_mnuH;
    bool m_speechItemsDisabled = false;

    // Window state.
    int m_listType = 0;
    int m_barWidth = 0;
    int m_systemListIndex = 12;
    bool m_speechStarted = false;
    int m_speakBox = 0;
    bool m_busy = false;
    bool m_lastFailed = false;
    // A command is waiting for the component (a translation or detection runs inside it).
    int m_commandsRunning = 0;
    bool m_closeWanted = false;
    bool m_unloaded = false;
    qint64 m_totalChars = 0;
    qint64 m_totalWords = 0;
    qint64 m_totalSent = 0;
    qint64 m_totalReceived = 0;
    int m_avgCharsPerSec = 0;
    int m_ttsSampleIndex = 0;
    std::array<std::unique_ptr<cImageList>, 2> m_flagLists;

    QHash<ToolWindow, WindowFactory> m_factories;
    QHash<ToolWindow, QPointer<QWidget>> m_toolWindows;
};
