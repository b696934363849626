#pragma once

#include "component_handle.h"
#include "event_relay.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ComponentLibrary;
class LynxGrid;
class PaintPacer;
class UniLabel;

// The download window: a demonstration of the component's download manager. The user picks
// or types an address and a target file, ticks read options and per-file options and queues
// the download; a grid shows every download with its sizes, speed, times, options, status and
// progress, and lets the user cancel one download, the newest or all, and reset the list.
//
// The window has a component of its own (in download-manager mode, at most 50 downloads) that
// does all the work; its texts and title come from the main window's component, so that they
// follow the interface language chosen there.
//
// Download i (counted from 1 by the component) is always grid row i - 1: the grid keeps its
// rows in the order they were added whatever column the user sorts by, and sorting changes
// only the order in which they are shown.
//
// Controls form arrays addressed by index, with the object names "txt_0", "opt_2", "chk_11",
// "cmd_3", "lbl_14" and "grd".
class frmD : public QWidget
{
    Q_OBJECT

public:
    // mainKiv: the main window's component (texts and title); mainWindow: the window that
    // opens this one, shown again when this one closes.
    frmD(ComponentHandle *mainKiv, QWidget *mainWindow, QWidget *parent = nullptr);
    ~frmD() override;

    // False when the window's own component could not be created (errorString tells why).
    bool isValid() const { return m_component != nullptr; }
    QString errorString() const { return m_error; }
    ComponentHandle &kiv() const { return *m_kiv; }

    // Window state, for tests.
    double totalBytesDone() const { return m_totalBytesDone; }
    bool progressShown() const { return m_progressShown; }
    bool rowFinished(int row) const { return m_rowFinished.value(row); }
    bool rowSeen(int row) const { return m_rowSeen.value(row); }
    int barWidth() const { return m_barWidth; }
    LynxGrid *grid() const { return m_grd; }

    // The reading mode of the next download: the sum of the ticked read options' bits (1
    // synchronous, 8 offline, 16 force update, 512 resynchronise, 524288 cache on failure).
    int readOptions() const;

    // The handlers, by array index, as the controls call them.
    void cmdClick(int index);
    void chkClick(int index);
    void optClick(int index);
    void grdCellClick(int row, int col, int shift);
    void grdCellButtonClick(int row, int col);

    // The addresses of the four sample sources, on the local service.
    static QStringList sampleAddresses();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void load();
    void connectEvents();

    void showCounters();
    void applyEditMode();
    void colourForEditMode(int row);
    // Makes the row queued by the Download command current, unless the user chose a row since.
    void selectQueuedRow();
    void placeBar(bool visible);
    void writeTargetIntoSelectedRow();

    // What the window shows of the component's events is brought up to date at most once per
    // repaint interval: the component describes every download in its list each time anything
    // changes, hundreds of times a second with many downloads, and each description would
    // otherwise cost formatting calls to the component, a counter refresh and a grid update.
    // What an event must decide at once (ignored rows, locks, what is written back into the
    // running download) is done in the handler itself.
    void scheduleRefresh();
    void refreshShownState();
    void showRowDetails(int row);
    // The component's events, their arguments read where the component raised them.
    void downloading(const DirectEventRelay::Arguments &e);
    void downloadDetails(const DirectEventRelay::Arguments &e);
    void downloadComplete(const DirectEventRelay::Arguments &e);

    QString text(int number) const;
    QString formatKMG(double number);
    QString formatSecToHMS(int value, bool isMilliSeconds);
    int count(const char *property);

    QPointer<ComponentHandle> m_mainKiv;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<ComponentLibrary> m_library;
    QPointer<QWidget> m_component;
    ComponentHandle *m_kiv = nullptr;
    QString m_error;

    // Control arrays.
    QHash<int, QLineEdit *> m_txt;
    QHash<int, QRadioButton *> m_opt;
    QHash<int, QCheckBox *> m_chk;
    QHash<int, QPushButton *> m_cmd;
    QHash<int, UniLabel *> m_lbl;
    LynxGrid *m_grd = nullptr;
    QWidget *m_barStrip = nullptr;
    PaintPacer *m_pacer = nullptr;

    // Window state.
    int m_barWidth = 0;
    double m_totalBytesDone = 0;
    QList<bool> m_rowFinished{false};
    QList<bool> m_rowSeen{false};
    bool m_progressShown = false;
    // The row the Download command added last, made current at the next refresh; -1 for none.
    int m_rowToSelect = -1;
    int m_lastPercent = 0;

    // The latest shown values of a row's event, kept until the next refresh.
    struct RowDetails
    {
        int status = 0;
        double fileSize = 0;
        double downloaded = 0;
        int percent = 0;
        double bytesPerSec = 0;
        QDateTime startTime;
        qint64 startTick = 0;
        qint64 lastTick = 0;
    };
    QHash<int, RowDetails> m_rowsToShow;
    QString m_statusLine;
    quint32 m_statusLineColor = 0;
    bool m_statusLineStale = false;
    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh;
    bool m_countersStale = false;
    bool m_editModeStale = false;
    // The last download of a batch has ended: the next refresh is painted without waiting.
    bool m_batchEnded = false;
    bool m_refreshing = false;
    mutable QHash<int, QString> m_refreshTexts;
    QHash<double, QString> m_kmgTexts;
};
