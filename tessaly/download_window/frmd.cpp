#include "frmd.h"

#include "component_library.h"
#include "interface_color.h"
#include "lynx_grid.h"
#include "paint_pacer.h"
#include "service_address.h"
#include "twips.h"
#include "unilabel.h"
#include "window_accessibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The client area the window opens with, in twips.
constexpr int ClientWidthTwips = 12645;
constexpr int ClientHeightTwips = 5730;
// The window's design-time tag; the main component's title follows it in the caption.
constexpr auto CaptionTag = "File Download demo  --> "_L1;
// Where the progress bar waits while nothing is downloading, in twips.
constexpr int BarOutOfSight = -10000;
constexpr int BarHeightTwips = 8;
constexpr short MaxDownloads = 50;
// The window repaints at most this often (in milliseconds): about a screen refresh.
constexpr int RepaintIntervalMs = 20;

// Interface texts read from the main window's component.
enum Text { Downloading = 63, SaveDownloadedFileAs = 64, InQueue = 73, Interrupted = 74, Complete = 78 };

// Download status codes of the component.
enum Status { StatusDownloading = 1, StatusInterrupted = 2, StatusQueuedAgain = 4, StatusComplete = 6, StatusQueued = 7 };

// The colours of the statuses, shared by the grid's status cells and the counters.
constexpr quint32 QueuedColor = InterfaceColor::rgb(245, 236, 54);
constexpr quint32 CompletedColor = InterfaceColor::rgb(161, 213, 47);
constexpr quint32 InterruptedColor = InterfaceColor::rgb(250, 61, 36);
// Editable cells in edit mode, and every cell that cannot be edited.
constexpr quint32 EditableColor = InterfaceColor::rgb(161, 213, 47);
constexpr quint32 LockedColor = 0xE0E0E0u;
constexpr quint32 Black = 0;
// The system colour of highlighted text: the bar's track.
constexpr quint32 HighlightText = 0x8000000Eu;

enum Column {
    ColId = 0, ColUrl = 1, ColTarget = 2, ColSizeTotal = 3, ColSizeDone = 4, ColSpeed = 5, ColStart = 6,
    ColStop = 7, ColNoSave = 8, ColRun = 9, ColSaveDialog = 10, ColKill = 11, ColBackup = 12, ColMsgBox = 13,
    ColStatus = 14, ColProgress = 15, ColStopButton = 16,
};

struct ColumnDesign
{
    const char *header;
    float width;
    int alignment;
    int type;
};
constexpr ColumnDesign Columns[] = {
    {"ID", 350, LynxGrid::AlignCenter, LynxGrid::Number},
    {"From URL", 930, LynxGrid::AlignLeft, LynxGrid::Text},
    {"To File", 930, LynxGrid::AlignLeft, LynxGrid::Text},
    {"Sz Tot", 750, LynxGrid::AlignRight, LynxGrid::Text},
    {"Sz Down", 800, LynxGrid::AlignRight, LynxGrid::Text},
    {"Speed", 750, LynxGrid::AlignRight, LynxGrid::Text},
    {"Start", 750, LynxGrid::AlignCenter, LynxGrid::Text},
    {"Stop", 750, LynxGrid::AlignCenter, LynxGrid::Text},
    {"NoSave", 720, LynxGrid::AlignCenter, LynxGrid::CheckBox},
    {"Run", 465, LynxGrid::AlignCenter, LynxGrid::CheckBox},
    {"SaveDlg", 750, LynxGrid::AlignCenter, LynxGrid::CheckBox},
    {"Kill", 420, LynxGrid::AlignCenter, LynxGrid::CheckBox},
    {"Backup", 705, LynxGrid::AlignCenter, LynxGrid::CheckBox},
    {"MsgBox", 730, LynxGrid::AlignCenter, LynxGrid::CheckBox},
    {"Status", 1000, LynxGrid::AlignCenter, LynxGrid::Text},
    {"Progress", 800, LynxGrid::AlignCenter, LynxGrid::ProgressBar},
    {"Stop", 500, LynxGrid::AlignCenter, LynxGrid::Button},
};

// The option boxes: caption, tag (the read options' bit), ticked at design time.
struct OptionDesign
{
    const char *caption;
    const char *tag;
    bool ticked;
};
constexpr OptionDesign Options[] = {
    {"Synchronous download", "1", false},
    {"Offline operation", "8", false},
    {" Force update", "16", true},
    {"Resynchronize", "512", false},
    {"Get from cache if net fail", "524288", false},
    {"Run file when downloaded", "", false},
    {"Show save as when downloaded", "", false},
    {"Kill file when downloaded", "", false},
    {"Create backup if file exist", "", true},
    {"Show Msgbox result when done", "", false},
    {"Do not save the downloaded file", "", false},
    {"Let me edit values in the grid", "", true},
    {"Use silent mode (No MsgBox)", "", false},
};
// The read options are the first five boxes.
constexpr int ReadOptionCount = 5;

// The per-file flags of a download: the box that sets them and the grid column that shows them,
// in the order of the component's DownloadFile arguments after AsyncMode, and of the
// DownloadDetails arguments from 12 on.
struct FlagPlace
{
    int chk;
    int column;
};
constexpr FlagPlace Flags[] = {
    {10, ColNoSave}, {5, ColRun}, {6, ColSaveDialog}, {7, ColKill}, {8, ColBackup}, {9, ColMsgBox},
};
constexpr int FirstFlagArgument = 12;

// Counters: caption label, value label, caption, text colour of the value.
struct CounterDesign
{
    int caption;
    int value;
    const char *text;
    quint32 color;
};
constexpr CounterDesign Counters[] = {
    {5, 10, "Total completed:", Black},
    {7, 11, "In queue:", QueuedColor},
    {9, 12, "Downloading:", InterfaceColor::Highlight},
    {6, 13, "Completed:", CompletedColor},
    {8, 14, "Interrupted:", InterruptedColor},
    {16, 15, "Total files:", Black},
};

// An argument of a component's event, read in place when it has the type the window expects
// and converted from a copy otherwise.
template<typename T>
T argument(const DirectEventRelay::Arguments &e, int i)
{
    if (const T *in = e.get<T>(i))
        return *in;
    return e.value(i).value<T>();
}

// Writes a by-reference argument of an event, in place when it has the type of the value.
template<typename T>
void writeArgument(const DirectEventRelay::Arguments &e, int i, const T &value)
{
    if (!e.set<T>(i, value))
        e.write(i, QVariant::fromValue(value));
}

} // namespace

frmD::frmD(ComponentHandle *mainKiv, QWidget *mainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_mainKiv(mainKiv)
    , m_mainWindow(mainWindow)
{
    setObjectName(u"frmD"_s);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &frmD::refreshShownState);
    // With many downloads the grid, the counters and the status line change on nearly every
    // turn of the event loop; repainting them that often would cost more than the downloads.
    m_pacer = new PaintPacer(this, RepaintIntervalMs);
    WindowAccessibility::showAsWindow(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont tahoma = font();
    tahoma.setFamilies({u"Tahoma"_s, tahoma.family()});
    setFont(tahoma);
    createControls();
    m_library = std::make_unique<ComponentLibrary>(u"Parlon.Kiv"_s);
    m_kiv = ComponentHandle::placeOn(this, *m_library, &m_error);
    m_component = qobject_cast<QWidget *>(m_kiv->component());
    if (!m_component)
        return;
    m_component->hide();
    connectEvents();
    load();
}

frmD::~frmD()
{
    // The component goes before the controls its events write to.
    delete m_component.data();
}

QStringList frmD::sampleAddresses()
{
    const QString base = ServiceAddress::base() + u"/samples/"_s;
    return {base + u"picture.jpg"_s, base + u"archive.zip"_s, base + u"setup.exe"_s, base + u"service-pack.exe"_s};
}

void frmD::createControls()
{
    auto makeLabel = [&](int i, const QString &caption) {
        auto *label = new UniLabel(caption, this);
        label->setObjectName(u"lbl_%1"_s.arg(i));
        m_lbl.insert(i, label);
        return label;
    };

    // Address and target file.
    auto *addresses = new QGridLayout;
    for (int i : {0, 1}) {
        auto *box = new QLineEdit(this);
        box->setObjectName(u"txt_%1"_s.arg(i));
        m_txt.insert(i, box);
        UniLabel *caption = makeLabel(3 + i, i == 0 ? u"Download file:"_s : u"Save to file:"_s);
        caption->setBuddy(box);
        box->setAccessibleName(i == 0 ? u"Download file"_s : u"Save to file"_s);
        addresses->addWidget(caption, i, 0);
        addresses->addWidget(box, i, 1);
    }
    m_txt[0]->setAccessibleDescription(u"Web address to download"_s);
    m_txt[1]->setAccessibleDescription(u"Target file of the download; empty lets the component choose"_s);
    connect(m_txt[1], &QLineEdit::textEdited, this, &frmD::writeTargetIntoSelectedRow);

    // Sample sources.
    auto *samples = new QGroupBox(u"Sample files"_s, this);
    samples->setObjectName(u"samples"_s);
    auto *sampleLayout = new QVBoxLayout(samples);
    const QStringList addressesOfSamples = sampleAddresses();
    const QString captions[] = {
        u"Picture file (46 Kb)"_s,
        u"Zip-File  Planet Source (528 Kb)"_s,
        u"setup.exe  local service sample (1 Mb)"_s,
        u"Win-XP SP3 Microsoft (316 Mb)"_s,
    };
    for (int i = 0; i < 4; ++i) {
        auto *option = new QRadioButton(captions[i], samples);
        option->setObjectName(u"opt_%1"_s.arg(i));
        option->setProperty("tag", addressesOfSamples.at(i));
        option->setAccessibleName(captions[i]);
        option->setAccessibleDescription(addressesOfSamples.at(i));
        option->setToolTip(addressesOfSamples.at(i));
        m_opt.insert(i, option);
        sampleLayout->addWidget(option);
        connect(option, &QRadioButton::clicked, this, [this, i] { optClick(i); });
    }
    m_opt[0]->setChecked(true);
    sampleLayout->addStretch();

    // Read options, per-file options, the window's own options.
    auto *readOptions = new QGroupBox(u"Read options"_s, this);
    auto *readLayout = new QVBoxLayout(readOptions);
    auto *fileOptions = new QGroupBox(u"When downloaded"_s, this);
    auto *fileLayout = new QVBoxLayout(fileOptions);
    for (int i = 0; i < int(std::size(Options)); ++i) {
        const OptionDesign &design = Options[i];
        QWidget *holder = i < ReadOptionCount ? readOptions : fileOptions;
        auto *box = new QCheckBox(QString::fromLatin1(design.caption), holder);
        box->setObjectName(u"chk_%1"_s.arg(i));
        box->setProperty("tag", QString::fromLatin1(design.tag));
        box->setChecked(design.ticked);
        box->setAccessibleName(QString::fromLatin1(design.caption).trimmed());
        m_chk.insert(i, box);
        (i < ReadOptionCount ? readLayout : fileLayout)->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, i] { chkClick(i); });
    }
    readLayout->addStretch();

    // Commands.
    auto *commands = new QVBoxLayout;
    const QString commandCaptions[] = {u"Download"_s, u"Cancel last"_s, u"Cancel all"_s, u"Save as..."_s, u"Reset all"_s};
    for (int i = 0; i < 5; ++i) {
        auto *button = new QPushButton(commandCaptions[i], this);
        button->setObjectName(u"cmd_%1"_s.arg(i));
        button->setAccessibleName(commandCaptions[i]);
        m_cmd.insert(i, button);
        commands->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdClick(i); });
    }
    commands->addStretch();

    // Status line, with the progress bar as a thin line under it.
    UniLabel *status = makeLabel(1, u"Info"_s);
    status->setAlignment(UniLabel::Center);
    status->setForeColor(InterfaceColor::Highlight);
    status->setAccessibleName(u"Download status"_s);
    status->setWordWrap(true);
    m_barStrip = new QWidget(this);
    m_barStrip->setObjectName(u"bar"_s);
    m_barStrip->setFixedHeight(qMax(2, Twips::toPixels(BarHeightTwips)));
    for (int i : {2, 0}) {
        auto *bar = new UniLabel(QString(), m_barStrip);
        bar->setObjectName(u"lbl_%1"_s.arg(i));
        bar->setOpaque(true);
        bar->setBackColor(i == 0 ? InterfaceColor::Highlight : HighlightText);
        bar->setAccessibleName(i == 0 ? u"Download progress"_s : u"Download progress track"_s);
        m_lbl.insert(i, bar);
    }

    // Counters: captions on the left, right-aligned values beside them.
    auto *counters = new QGridLayout;
    for (int row = 0; row < int(std::size(Counters)); ++row) {
        const CounterDesign &design = Counters[row];
        UniLabel *caption = makeLabel(design.caption, QString::fromLatin1(design.text));
        UniLabel *value = makeLabel(design.value, QString());
        value->setAlignment(UniLabel::Right);
        value->setForeColor(design.color);
        value->setMinimumWidth(Twips::toPixels(900));
        value->setAccessibleName(QString::fromLatin1(design.text).chopped(1));
        caption->setBuddy(value);
        counters->addWidget(caption, row, 0);
        counters->addWidget(value, row, 1);
    }
    counters->setRowStretch(int(std::size(Counters)), 1);

    m_grd = new LynxGrid(this);
    m_grd->setObjectName(u"grd"_s);
    m_grd->setAccessibleName(u"Downloads"_s);
    m_grd->setMinimumHeight(Twips::toPixels(2400));
    m_grd->view()->setAccessibleName(u"Downloads"_s);
    connect(m_grd, &LynxGrid::CellClick, this, &frmD::grdCellClick);
    // A row the user makes current before the next refresh stays so.
    connect(m_grd->view()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { m_rowToSelect = -1; });
    connect(m_grd, &LynxGrid::CellButtonClick, this, &frmD::grdCellButtonClick);

    auto *statusColumn = new QVBoxLayout;
    statusColumn->addWidget(status);
    statusColumn->addWidget(m_barStrip);
    statusColumn->addLayout(counters);

    auto *top = new QHBoxLayout;
    top->addWidget(samples);
    top->addWidget(readOptions);
    top->addWidget(fileOptions);
    top->addLayout(commands);
    top->addLayout(statusColumn, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(addresses);
    layout->addLayout(top);
    layout->addWidget(m_grd, 1);
}

void frmD::connectEvents()
{
    // The component describes every download in its list each time anything changes: with
    // many downloads DownloadDetails comes thousands of times a second, with 22 arguments.
    // The handlers read the few they need where the component raised them.
    auto *events = new DirectEventRelay(m_component, this);
    const std::pair<QByteArray, void (frmD::*)(const DirectEventRelay::Arguments &)> handlers[] = {
        {"Downloading", &frmD::downloading},
        {"DownloadDetails", &frmD::downloadDetails},
        {"DownloadComplete", &frmD::downloadComplete},
    };
    for (const auto &[event, handler] : handlers) {
        if (!events->on(event, [this, handler](const DirectEventRelay::Arguments &e) { (this->*handler)(e); }))
            qCWarning(lcComponentCalls, "%s: The component raises no event of this name.", event.constData());
    }
}

void frmD::load()
{
    const QSize designed(Twips::toPixels(ClientWidthTwips), Twips::toPixels(ClientHeightTwips));
    const QSize minimum = minimumSizeHint();
    resize(qMax(designed.width(), minimum.width()), qMax(designed.height(), minimum.height()));

    const QString title = m_mainKiv ? m_mainKiv->get("Title").toString() : QString();
    setWindowTitle(CaptionTag + title);
    if (m_mainWindow)
        setWindowIcon(m_mainWindow->windowIcon());
    m_txt[0]->setText(m_opt[0]->property("tag").toString());

    m_barWidth = qRound(Twips::fromPixels(m_lbl[1]->width()));
    placeBar(false);
    showCounters();

    m_kiv->set("DownloadMode", true);
    m_kiv->set("DownloadMax", MaxDownloads);

    m_grd->setRedraw(false);
    for (const ColumnDesign &column : Columns)
        m_grd->AddColumn(QString::fromLatin1(column.header), column.width, column.alignment, column.type);
    m_grd->setRedraw(true);
}

// ---- Routines shared by the handlers ----

void frmD::showCounters()
{
    const int inQueue = count("DowloadCountInQueue");
    const int downloadingNow = count("DowloadCountDownloading");
    m_lbl[10]->setCaption(formatKMG(m_totalBytesDone));
    m_lbl[11]->setCaption(QString::number(inQueue));
    m_lbl[12]->setCaption(QString::number(downloadingNow));
    m_lbl[13]->setCaption(QString::number(count("DowloadCountCompleted")));
    m_lbl[14]->setCaption(QString::number(count("DowloadCountInterupted")));
    m_lbl[15]->setCaption(QString::number(count("DowloadCountAll")));

    const bool active = inQueue + downloadingNow > 0;
    m_cmd[1]->setEnabled(active);
    m_cmd[2]->setEnabled(active);
    m_cmd[4]->setEnabled(m_grd->Rows() > 0 && !active);
}

void frmD::applyEditMode()
{
    m_grd->setRedraw(false);
    m_grd->setAllowEdit(m_chk[11]->isChecked());
    for (int row = 0; row < m_grd->Rows(); ++row) {
        m_grd->setRowVisible(row, true);
        colourForEditMode(row);
    }
    m_grd->setRedraw(true);
}

// The cells a user may edit in edit mode (target and per-file flags) stand out in edit mode
// while the row is not locked; otherwise they are grey as every locked cell.
void frmD::colourForEditMode(int row)
{
    const quint32 color = m_chk[11]->isChecked() && !m_grd->RowLocked(row) ? EditableColor : LockedColor;
    m_grd->setCellBackColor(row, ColTarget, color);
    for (const FlagPlace &flag : Flags)
        m_grd->setCellBackColor(row, flag.column, color);
}

void frmD::selectQueuedRow()
{
    if (m_rowToSelect >= 0)
        m_grd->RowColSet(std::exchange(m_rowToSelect, -1));
}

// The progress bar: out of sight, or at the left edge of the status line.
void frmD::placeBar(bool visible)
{
    const int left = visible ? 0 : Twips::toPixels(BarOutOfSight);
    const int height = m_barStrip->height();
    const int full = Twips::toPixels(m_barWidth);
    m_lbl[2]->setGeometry(left, 0, full, height);
    const int filled = qRound(double(full) / 100.0 * m_lastPercent);
    m_lbl[0]->setGeometry(left, 0, visible ? filled : 0, height);
}

void frmD::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar spans the status line whatever the window's size.
    m_barWidth = qRound(Twips::fromPixels(m_lbl[1]->width()));
    placeBar(m_progressShown);
}

// In edit mode, a target file typed into the window goes into the selected row, where the
// next event of that download takes it up.
void frmD::writeTargetIntoSelectedRow()
{
    selectQueuedRow();
    const int row = m_grd->Row();
    if (!m_chk[11]->isChecked() || row < 0 || row >= m_grd->Rows() || m_grd->RowLocked(row))
        return;
    m_grd->setCellText(row, ColTarget, m_txt[1]->text());
}

// ---- Commands ----

int frmD::readOptions() const
{
    // Each read option's tag is its bit of the reading mode.
    int asyncMode = 0;
    for (int i = 0; i < ReadOptionCount; ++i) {
        if (m_chk[i]->isChecked())
            asyncMode += m_chk[i]->property("tag").toString().toInt();
    }
    return asyncMode;
}

void frmD::cmdClick(int index)
{
    switch (index) {
    case 0: {
        m_cmd[0]->setEnabled(false);
        const int n = count("DowloadCountAll") + 1;
        m_rowFinished.resize(n + 1, false);
        m_rowSeen = QList<bool>(n + 1, false);

        m_grd->setRedraw(false);
        const int row = m_grd->AddItem(QString::number(n) + u'\t' + m_txt[0]->text());
        m_grd->setCellText(row, ColStopButton, u"Stop"_s);
        for (int r = 0; r < m_grd->Rows(); ++r)
            m_grd->setRowVisible(r, true);
        colourForEditMode(row);
        m_grd->setRedraw(true);
        // The new row becomes the current one, scrolled into view, at the next refresh: with
        // clicks queued one per turn of the event loop, selecting and scrolling for each would
        // repaint the grid's rows and scroll bar on every turn for a row shown for an instant.
        m_rowToSelect = row;
        scheduleRefresh();

        QVariantList args{m_txt[0]->text(), m_txt[1]->text(), readOptions()};
        for (const FlagPlace &flag : Flags)
            args.append(m_chk[flag.chk]->isChecked());
        m_kiv->call("DownloadFile", args);

        if (count("DowloadCountAll") < m_kiv->get("DownloadMax").toInt())
            m_cmd[0]->setEnabled(true);
        break;
    }
    case 1:
        m_kiv->call("DownloadCancel", {true});
        break;
    case 2:
        m_kiv->call("DownloadCancel");
        break;
    case 3: {
        const QString title = m_mainKiv ? m_mainKiv->call("GetString", {SaveDownloadedFileAs}).toString() : QString();
        const int owner = m_kiv->get("hWnd").toInt();
        // A cancelled dialog gives an empty name, which empties the target.
        m_txt[1]->setText(m_kiv->call("ShowSaveW", {owner, QString(), title}).toString());
        break;
    }
    case 4:
        m_kiv->call("DownloadResetData");
        m_totalBytesDone = 0;
        m_rowFinished = {false};
        m_rowSeen = {false};
        m_rowsToShow.clear();
        m_rowToSelect = -1;
        m_grd->setRedraw(false);
        while (m_grd->Rows() > 0)
            m_grd->RemoveRow(0);
        m_grd->setRedraw(true);
        showCounters();
        break;
    default:
        break;
    }
}

void frmD::chkClick(int index)
{
    if (index == 11)
        applyEditMode();
    else if (index == 12)
        m_kiv->set("SilentMode", m_chk[12]->isChecked());
}

void frmD::optClick(int)
{
    for (QRadioButton *option : std::as_const(m_opt)) {
        if (option->isChecked())
            m_txt[0]->setText(option->property("tag").toString());
    }
}

void frmD::grdCellClick(int row, int, int)
{
    m_txt[0]->setText(m_grd->CellText(row, ColUrl));
    m_txt[1]->setText(m_grd->CellText(row, ColTarget));
}

void frmD::grdCellButtonClick(int row, int)
{
    m_kiv->call("DownloadCancel", {false, m_grd->CellValue(row, ColId)});
}

// ---- Component events ----

void frmD::downloading(const DirectEventRelay::Arguments &e)
{
    // The bar's length and the status line are shown at the next refresh.
    m_lastPercent = qBound(0, int(argument<short>(e, 0)), 100);
    m_statusLine = argument<QString>(e, 1);
    m_statusLineColor = InterfaceColor::Highlight;
    m_statusLineStale = true;
    m_countersStale = true;
    m_progressShown = true;
    scheduleRefresh();
}

void frmD::downloadDetails(const DirectEventRelay::Arguments &e)
{
    const int index = argument<short>(e, 0);
    const int r = index - 1;
    // An event for a download this window did not queue (or beyond its arrays) is ignored.
    if (r < 0 || r >= m_grd->Rows() || r >= m_rowFinished.size() || r >= m_rowSeen.size())
        return;
    if (m_rowFinished.at(r))
        return;
    const int status = argument<int>(e, 2);
    const bool shownNormally = isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    const bool final = status == StatusComplete || status == StatusInterrupted;
    if (!shownNormally && !final)
        return;

    // Painting is not suspended here: until the refresh, the grid would not paint at all
    // while events keep coming. A cell written with what it holds costs nothing, and the
    // cells written here change only on a row's first and last events.
    scheduleRefresh();
    // The Download command wrote the row's number; a row seen once holds it already.
    if (!m_rowSeen.at(r))
        m_grd->setCellText(r, ColId, QString::number(index));
    m_grd->setCellText(r, ColUrl, argument<QString>(e, 3));

    // In edit mode the grid is the source of the target file once the row has been seen.
    QString saveToFile = argument<QString>(e, 4);
    const bool edit = m_chk.value(11)->isChecked() && m_rowSeen.at(r);
    if (edit && !m_grd->RowLocked(r) && !m_grd->CellText(r, ColTarget).isEmpty()) {
        const QString typed = m_grd->CellText(r, ColTarget);
        if (typed != saveToFile) {
            saveToFile = typed;
            writeArgument(e, 4, saveToFile);
        }
    } else {
        m_grd->setCellText(r, ColTarget, saveToFile);
    }

    // The per-file flags: in edit mode the user's ticks change the running download.
    for (int i = 0; i < int(std::size(Flags)); ++i) {
        const int at = FirstFlagArgument + i;
        if (edit) {
            const bool ticked = m_grd->CellChecked(r, Flags[i].column);
            if (ticked != argument<bool>(e, at))
                writeArgument(e, at, ticked);
        } else {
            m_grd->setCellValue(r, Flags[i].column, argument<bool>(e, at));
        }
    }

    // A final row is locked at once, so that no later event takes it for a row in edit, and
    // greyed as every locked row is.
    m_grd->setRowLocked(r, final);
    if (final) {
        m_grd->setCellBackColor(r, ColTarget, LockedColor);
        for (const FlagPlace &flag : Flags)
            m_grd->setCellBackColor(r, flag.column, LockedColor);
    }

    RowDetails &details = m_rowsToShow[r];
    details.status = status;
    details.fileSize = argument<int>(e, 5);
    details.downloaded = argument<int>(e, 6);
    details.percent = argument<short>(e, 7);
    details.bytesPerSec = argument<int>(e, 8);
    details.startTime = argument<QDateTime>(e, 9);
    details.startTick = argument<int>(e, 10);
    details.lastTick = argument<int>(e, 11);
    m_countersStale = true;

    if (final && !saveToFile.isEmpty())
        m_rowFinished[r] = true;
    m_rowSeen[r] = true;
}

void frmD::showRowDetails(int r)
{
    const RowDetails details = m_rowsToShow.take(r);
    if (r >= m_grd->Rows())
        return;
    m_grd->setCellText(r, ColSizeTotal, formatKMG(details.fileSize));
    m_grd->setCellText(r, ColSizeDone, formatKMG(details.downloaded));
    m_grd->setCellText(r, ColSpeed, formatKMG(details.bytesPerSec) + u"/s"_s);

    const QString clock = u"hh:mm:ss"_s;
    const int status = details.status;
    // While downloading: elapsed time and estimated time left; afterwards the clock times.
    if (status == StatusDownloading)
        m_grd->setCellText(r, ColStart, formatSecToHMS(int(details.lastTick - details.startTick), true));
    else
        m_grd->setCellText(r, ColStart, details.startTime.toString(clock));
    if (status == StatusDownloading) {
        const double left = (details.fileSize - details.downloaded) / (details.bytesPerSec != 0 ? details.bytesPerSec : 1.0);
        m_grd->setCellText(r, ColStop, formatSecToHMS(int(std::nearbyint(left)), false));
    } else if (status == StatusComplete) {
        const qint64 seconds = qRound64(double(details.lastTick - details.startTick) / 1000.0);
        m_grd->setCellText(r, ColStop, details.startTime.addSecs(seconds).toString(clock));
    } else {
        m_grd->setCellText(r, ColStop, u"??:??:??"_s);
    }

    QString statusText;
    quint32 statusColor = Black;
    int percent = details.percent;
    switch (status) {
    case StatusDownloading:
        statusText = text(Downloading);
        statusColor = InterfaceColor::Highlight;
        break;
    case StatusInterrupted:
        statusText = text(Interrupted);
        statusColor = InterruptedColor;
        break;
    case StatusQueuedAgain:
    case StatusQueued:
        statusText = text(InQueue);
        statusColor = QueuedColor;
        break;
    case StatusComplete:
        statusText = text(Complete);
        statusColor = CompletedColor;
        percent = 100;
        break;
    default:
        break;
    }
    m_grd->setCellText(r, ColStatus, statusText);
    m_grd->setCellText(r, ColProgress, QString::number(percent) + u'%');
    m_grd->setCellBackColor(r, ColStatus, statusColor);
    m_grd->setCellProgressValue(r, ColProgress, percent);
}

void frmD::scheduleRefresh()
{
    if (m_refreshTimer.isActive())
        return;
    // The first change after a quiet spell is shown on the next turn of the event loop. A
    // refresh waits for the window's next repaint when that is later: refreshed before it,
    // the changes would wait for it all the same, up to one more interval behind the events
    // (the last state of a batch among them).
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : RepaintIntervalMs;
    const int delay = int(qMax<qint64>(0, RepaintIntervalMs - since));
    m_refreshTimer.start(qMax(delay, m_pacer->untilNextRepaint()));
}

void frmD::refreshShownState()
{
    m_sinceRefresh.start();
    // The interface texts are read once per refresh: the main window may change its language
    // between two refreshes.
    m_refreshing = true;
    m_refreshTexts.clear();
    m_grd->setRedraw(false);
    // Rows in download order; a row removed meanwhile (Reset all) is skipped.
    QList<int> rows = m_rowsToShow.keys();
    std::sort(rows.begin(), rows.end());
    for (int row : std::as_const(rows))
        showRowDetails(row);
    m_refreshing = false;
    m_grd->setRedraw(true);
    if (std::exchange(m_statusLineStale, false)) {
        m_lbl[1]->setCaption(m_statusLine);
        m_lbl[1]->setForeColor(m_statusLineColor);
    }
    placeBar(m_progressShown);
    // The busy cursor follows the bar. Between the end of one download and the next report of
    // the others the bar is out of sight only until the next refresh: the cursor is changed
    // here rather than in the handlers, so that it does not flicker with every download.
    if (m_progressShown != testAttribute(Qt::WA_SetCursor)) {
        if (m_progressShown)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    }
    selectQueuedRow();
    if (std::exchange(m_editModeStale, false))
        applyEditMode();
    if (std::exchange(m_countersStale, false))
        showCounters();
    if (std::exchange(m_batchEnded, false))
        m_pacer->repaintSoon();
}

void frmD::downloadComplete(const DirectEventRelay::Arguments &e)
{
    m_lastPercent = 0;
    m_progressShown = false;
    const int errorNumber = argument<int>(e, 6);
    m_statusLine = argument<QString>(e, 2);
    m_statusLineColor = errorNumber != 0 ? InterfaceColor::Red : InterfaceColor::Highlight;
    m_statusLineStale = true;
    m_totalBytesDone += argument<int>(e, 3);
    m_countersStale = true;
    m_editModeStale = true;
    // The end of a batch is shown at once: no event after it would bring it to the screen
    // sooner, and pacing the repaints of a window that no longer changes saves nothing.
    if (count("DowloadCountInQueue") + count("DowloadCountDownloading") == 0) {
        m_batchEnded = true;
        m_refreshTimer.start(0);
        return;
    }
    scheduleRefresh();
}

// ---- Closing ----

void frmD::closeEvent(QCloseEvent *event)
{
    // While the main window is shown, closing only hides: the downloads go on and the grid
    // is kept for the next opening. When the program is ending, the window really closes.
    if (m_mainWindow) {
        m_mainWindow->setWindowState(m_mainWindow->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        m_mainWindow->activateWindow();
        if (m_mainWindow->isVisible()) {
            hide();
            event->ignore();
            return;
        }
    }
    event->accept();
}

// ---- Component calls used throughout ----

QString frmD::text(int number) const
{
    // Within one refresh every row asks for the same few status texts.
    if (m_refreshing) {
        auto known = m_refreshTexts.constFind(number);
        if (known != m_refreshTexts.cend())
            return *known;
    }
    const QString found = m_mainKiv ? m_mainKiv->call("GetString", {number}).toString() : QString();
    if (m_refreshing)
        m_refreshTexts.insert(number, found);
    return found;
}

QString frmD::formatKMG(double number)
{
    // A size is asked for again and again while its download runs, and a file's total size
    // on every report: each distinct number costs one call to the component.
    auto known = m_kmgTexts.constFind(number);
    if (known != m_kmgTexts.cend())
        return *known;
    if (m_kmgTexts.size() > 4096)
        m_kmgTexts.clear();
    const QString formatted = m_kiv->call("FormatKMG", {number, true}).toString();
    m_kmgTexts.insert(number, formatted);
    return formatted;
}

QString frmD::formatSecToHMS(int value, bool isMilliSeconds)
{
    if (isMilliSeconds)
        return m_kiv->call("FormatSecToHMS", {value, true}).toString();
    return m_kiv->call("FormatSecToHMS", {value}).toString();
}

int frmD::count(const char *property)
{
    return m_kiv->get(property).toInt();
}
