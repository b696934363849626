/*
 * The main translator window: it builds its controls in code as arrays keyed by index (text boxes,
 * labels, buttons, check boxes, pickers, pictures), lays them out, and loads the translation
 * component's library while that work runs. Once the component exists it joins the status line,
 * its events are bound to handlers, and load() fills the pickers and labels through calls such as
 * Language, GetString and LanguageCount. The order is fixed: controls, then layout, then
 * component, then events and load; when no component appears, the constructor stops after placing
 * it and isValid() reports false. Tool windows are made on demand by registered factories and kept
 * in m_toolWindows until unload() or the destructor.
 */
#include "frmu.h"

#include "combo_box_ex.h"
#include "component_handle.h"
#include "component_library.h"
#include "image_list.h"
#include "interface_color.h"
#include "twips.h"
#include "unilabel.h"
#include "unitext.h"
#include "window_pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The client area the window opens with, in twips.
constexpr int ClientWidthTwips = 10860;
constexpr int ClientHeightTwips = 4900;

// Labels of the two statistics panels: heading label index, value label index.
struct PanelRow
{
    int heading;
    int value;
    const char *caption;
};
// Seven heading/value pairs shown under "Translation Info"; the numbers are keys into m_lbl, so
// createControls, layOutControls and setCaption must all read the same table.
constexpr PanelRow runningPanel[] = {
    {40, 13, ""}, {41, 14, "Avg. Chr/Sec:"}, {42, 15, "Sent:"}, {22, 16, "Received:"},
    {24, 17, "From:"}, {26, 18, "To:"}, {30, 19, "Time:"},
};
// Four heading/value pairs shown under "Total:", laid out after a small gap below the running
// panel.
constexpr PanelRow totalsPanel[] = {
    {9, 2, "Word/Chr:"}, {8, 3, "Avg Chr/Sec:"}, {11, 4, "Sent:"}, {12, 5, "Received:"},
};

} // namespace

frmU::frmU(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"frmU"_s);
    // The component library's code loads while the window makes and lays out its own
    // controls and measures them (the first measuring of each control's text is the slow
    // one; the window's size is taken from the same measures once the component is in).
    ComponentLibraryLoader loading(u"Parlon.Kiv"_s);
    createControls();
    layOutControls();
    // The returned size is thrown away: the call is made only so the slow first measuring happens
    // while the library is still loading.
    centralWidget()->minimumSizeHint();
    m_library = std::make_unique<ComponentLibrary>(u"Parlon.Kiv"_s, loading);
    // On failure placeOn writes the reason into m_error, which main() shows through errorString().
    m_kiv = ComponentHandle::placeOn(this, *m_library, &m_error);
    m_component = qobject_cast<QWidget *>(m_kiv->component());
    // Without a widget component nothing more is set up: no events, no pickers, no sizing.
    if (!m_component)
        return;
    // The component must sit in the status line before load(), because load() takes the window
    // size from the layout's minimum, which then includes it.
    placeComponent();
    connectEvents();
    load();
}

frmU::~frmU()
{
    // The controls outlive this part of the window: QWidget's destructor hides them, and the
    // focus that leaves a text box then would call a handler of a window already half gone.
    const QList<QWidget *> controls = findChildren<QWidget *>();
    for (QWidget *control : controls)
        QObject::disconnect(control, nullptr, this, nullptr);
    // Tool windows may be top-level windows of their own; they go with the main window.
    for (const QPointer<QWidget> &window : std::as_const(m_toolWindows))
        delete window.data();
}

bool frmU::isValid() const
{
    return m_component != nullptr;
}

void frmU::createControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(u"client"_s);
    setCentralWidget(central);

    // Each box is stored under its index, and its focus lambdas carry that index to txtGotFocus
    // and txtLostFocus.
    auto makeText = [&](int i, UniText::Mode mode, int maxLength) {
        auto *box = new UniText(mode, central);
        box->setObjectName(u"txt_%1"_s.arg(i));
        box->setMaxLength(maxLength);
        m_txt.insert(i, box);
        connect(box, &UniText::GotFocus, this, [this, i] { txtGotFocus(i); });
        connect(box, &UniText::LostFocus, this, [this, i] { txtLostFocus(i); });
        return box;
    };
    makeText(0, UniText::Mode::MultiLine, -1)->setAccessibleName(u"Text to translate"_s);
    makeText(1, UniText::Mode::MultiLine, -1)->setAccessibleName(u"Translation"_s);
    makeText(2, UniText::Mode::SingleLine, 250);
    // txt(3) holds the MaxURI number, which fillPickers writes into it.
    makeText(3, UniText::Mode::SingleLine, 4);

    auto makeLabel = [&](int i, const QString &caption) {
        auto *label = new UniLabel(caption, central);
        label->setObjectName(u"lbl_%1"_s.arg(i));
        label->setAccessibleName(caption);
        m_lbl.insert(i, label);
        return label;
    };
    const std::pair<int, const char *> pickerLabels[] = {
        {20, "Translate from:"}, {10, "Translate to:"}, {23, "App Interface:"}, {27, "Get Flag BMP:"},
        {28, "Size %:"}, {25, "Language Enum:"}, {31, "MaxURI:"},
    };
    for (const auto &[i, caption] : pickerLabels)
        makeLabel(i, QString::fromUtf8(caption));
    // lbl(1) is the status line; layOutControls puts it first in the status row and eventFilter
    // watches its width.
    makeLabel(1, {})->setAlignment(UniLabel::Center);
    makeLabel(33, u"Translation Info"_s);
    makeLabel(7, u"Total:"_s);
    // Each panel row gets a heading and an empty right-aligned value, filled later through
    // setCaption.
    for (const PanelRow &row : runningPanel) {
        makeLabel(row.heading, QString::fromUtf8(row.caption));
        makeLabel(row.value, {})->setAlignment(UniLabel::Right);
    }
    for (const PanelRow &row : totalsPanel) {
        makeLabel(row.heading, QString::fromUtf8(row.caption));
        makeLabel(row.value, {})->setAlignment(UniLabel::Right);
    }
    // The two panel headings, lbl(33) and lbl(7), share one bold font.
    QFont heading = m_lbl[33]->font();
    heading.setBold(true);
    m_lbl[33]->setFont(heading);
    m_lbl[7]->setFont(heading);

    // The progress bar lies in a strip of 75 twips under the status line: lbl(6) is the
    // track, lbl(0) the filled part; out of a run both lie out of sight.
    m_barStrip = new QWidget(central);
    m_barStrip->setObjectName(u"progressStrip"_s);
    // The strip stays at least 2 pixels high even when 75 twips come to fewer pixels.
    m_barStrip->setFixedHeight(qMax(2, Twips::toPixels(75)));
    m_barStrip->setAccessibleName(u"Progress"_s);
    // The track is made before the filled part, so the filled part, as the later sibling, is drawn
    // over it.
    for (int i : {6, 0}) {
        auto *bar = new UniLabel({}, m_barStrip);
        bar->setObjectName(u"lbl_%1"_s.arg(i));
        bar->setOpaque(true);
        bar->setBackColor(i == 0 ? InterfaceColor::Highlight : InterfaceColor::ActiveCaption);
        m_lbl.insert(i, bar);
    }

    // Only cmd(0) has a caption here; fillPickers names cmd(1) and cmd(4), and cmd(5) and cmd(6)
    // show pictures.
    const std::pair<int, const char *> buttons[] = {
        {0, "Your own test here"}, {1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""},
    };
    for (const auto &[i, caption] : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(caption), central);
        button->setObjectName(u"cmd_%1"_s.arg(i));
        m_cmd.insert(i, button);
        // The index is copied into the lambda, so each button calls cmdClick with its own number.
        connect(button, &QPushButton::clicked, this, [this, i = i] { cmdClick(i); });
    }
    m_cmd[2]->setProperty("tag", u"Detect"_s);
    m_cmd[2]->setToolTip(u"Detect language in \"Translate from\" text box."_s);
    m_cmd[3]->setToolTip(u"Detect language in the text box to the left, or on the URL written in it."_s);
    m_cmd[5]->setProperty("tag", u"Translate"_s);
    m_cmd[5]->setToolTip(u"Switch languages"_s);
    m_cmd[5]->setAccessibleName(u"Switch languages"_s);
    m_cmd[5]->setIcon(WindowPictures::icon(WindowPictures::Kind::SwapLanguages));
    m_cmd[6]->setProperty("tag", u"Translate"_s);
    m_cmd[6]->setToolTip(u"Switch text"_s);
    m_cmd[6]->setAccessibleName(u"Switch text"_s);
    m_cmd[6]->setIcon(WindowPictures::icon(WindowPictures::Kind::SwapTexts));

    const std::pair<int, const char *> checks[] = {{0, "SilentMode:"}, {1, "Is URL:"}, {2, "TTS:"}};
    for (const auto &[i, caption] : checks) {
        auto *check = new QCheckBox(QString::fromUtf8(caption), central);
        check->setObjectName(u"chk_%1"_s.arg(i));
        check->setLayoutDirection(Qt::RightToLeft); // the caption stands before the box
        m_chk.insert(i, check);
        connect(check, &QCheckBox::clicked, this, [this, i = i] { chkClick(i); });
    }
    // Text to speech starts ticked.
    m_chk[2]->setChecked(true);
    m_chk[2]->setToolTip(u"Text To Speech, use the text here above and the language enum."_s);

    for (int i : {0, 1, 2, 3, 4, 5}) {
        auto *combo = new ucComboBoxEx(central);
        combo->setObjectName(u"cmb_%1"_s.arg(i));
        m_cmb.insert(i, combo);
        connect(combo, &ucComboBoxEx::Click, this, [this, i] { cmbClick(i); });
    }
    // Only the size picker takes typed values, and it needs room for four characters.
    m_cmb[5]->setEditable(true);
    m_cmb[5]->lineEdit()->setAccessibleName(u"Size %:"_s);
    m_cmb[5]->setMinimumContentsLength(4);
    m_cmb[3]->setMinimumContentsLength(8);
    // The language pickers show a flag and "Name [Native name]": wide enough for the
    // usual names with their flag.
    for (int i : {0, 1, 4}) {
        // The language enumeration picker, cmb(4), gets the widest minimum because its entries
        // come from the whole catalogue.
        m_cmb[i]->setMinimumContentsLength(i == 4 ? 20 : 18);
        m_cmb[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // Pickers are named by their labels.
    const std::pair<int, int> pickerOf[] = {{0, 20}, {1, 10}, {2, 23}, {3, 27}, {5, 28}, {4, 25}};
    for (const auto &[combo, label] : pickerOf) {
        m_lbl[label]->setBuddy(m_cmb[combo]);
        m_cmb[combo]->setAccessibleName(m_lbl[label]->Caption());
    }
    // The buddy is the editor inside txt(3), since keyboard focus goes to that inner control.
    m_lbl[31]->setBuddy(m_txt[3]->editor());
    m_txt[3]->setAccessibleName(m_lbl[31]->Caption());
    m_txt[2]->setAccessibleName(u"Text or web address"_s);

    // Picture holders; img(5), img(8) and img(9) carry the window's small pictures.
    for (int i = 0; i <= 9; ++i) {
        auto *image = new QLabel(central);
        image->setObjectName(u"img_%1"_s.arg(i));
        m_img.insert(i, image);
    }
    m_img[5]->setPixmap(WindowPictures::pixmap(WindowPictures::Kind::Speaking));
    m_img[5]->setAccessibleName(u"Speaking"_s);
    m_img[8]->setPixmap(WindowPictures::pixmap(WindowPictures::Kind::Demonstration));
    m_img[9]->setPixmap(WindowPictures::pixmap(WindowPictures::Kind::ReadAloud));

    // Ticks every 500 ms into onTimer, which follows speech and the speech menu items; unload()
    // stops it.
    m_tmr = new QTimer(this);
    m_tmr->setObjectName(u"tmr"_s);
    m_tmr->setInterval(500);
    connect(m_tmr, &QTimer::timeout, this, &frmU::onTimer);

    // A bar follows the status line's width when the window is resized.
    m_lbl[1]->installEventFilter(this);
}

void frmU::layOutControls()
{
    QWidget *central = centralWidget();
    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(6, 6, 6, 4);
    root->setSpacing(4);

    // Source and translation side by side with their pickers above; the statistics on the
    // right.
    auto *top = new QHBoxLayout;
    auto *texts = new QGridLayout;
    texts->setHorizontalSpacing(4);
    auto pickerRow = [](QWidget *label, QWidget *combo) {
        auto *row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(combo, 1);
        return row;
    };
    // Three columns: source picker and text in column 0, the two swap buttons in column 1, target
    // picker and translation in column 2.
    texts->addLayout(pickerRow(m_lbl[20], m_cmb[0]), 0, 0);
    texts->addWidget(m_cmd[5], 0, 1);
    texts->addLayout(pickerRow(m_lbl[10], m_cmb[1]), 0, 2);
    texts->addWidget(m_txt[0], 1, 0);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_cmd[6]);
    middle->addStretch();
    texts->addLayout(middle, 1, 1);
    texts->addWidget(m_txt[1], 1, 2);
    auto *commands = new QHBoxLayout;
    commands->addWidget(m_cmd[1]);
    commands->addWidget(m_cmd[2]);
    commands->addWidget(m_chk[0]);
    commands->addStretch();
    texts->addLayout(commands, 2, 0);
    auto *flags = new QHBoxLayout;
    flags->addWidget(m_lbl[23]);
    flags->addWidget(m_cmb[2], 1);
    texts->addLayout(flags, 2, 2);
    // Equal stretch on columns 0 and 2 keeps the two text boxes the same width as the window
    // grows.
    texts->setColumnStretch(0, 1);
    texts->setColumnStretch(2, 1);
    texts->setRowStretch(1, 1);
    top->addLayout(texts, 1);

    auto *panel = new QGridLayout;
    panel->setVerticalSpacing(1);
    // Rows run: 0 the "Translation Info" heading, 1 to 7 the running panel, 8 a 6-pixel gap, 9
    // "Total:", 10 to 13 the totals, 14 the stretch that pushes everything up.
    int row = 0;
    panel->addWidget(m_lbl[33], row++, 0, 1, 2);
    for (const PanelRow &r : runningPanel) {
        panel->addWidget(m_lbl[r.heading], row, 0);
        panel->addWidget(m_lbl[r.value], row++, 1);
    }
    panel->setRowMinimumHeight(row++, 6);
    panel->addWidget(m_lbl[7], row++, 0, 1, 2);
    for (const PanelRow &r : totalsPanel) {
        panel->addWidget(m_lbl[r.heading], row, 0);
        panel->addWidget(m_lbl[r.value], row++, 1);
    }
    panel->setRowStretch(row, 1);
    // An 80-pixel value column keeps the panel from shifting as numbers change length.
    panel->setColumnMinimumWidth(1, 80);
    auto *panelBox = new QWidget(central);
    panelBox->setObjectName(u"statistics"_s);
    panelBox->setAccessibleName(u"Translation Info"_s);
    panelBox->setLayout(panel);
    top->addWidget(panelBox);
    root->addLayout(top, 1);

    // The flag fetcher and its size.
    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(m_lbl[27]);
    flagRow->addWidget(m_cmb[3], 1);
    flagRow->addWidget(m_lbl[28]);
    flagRow->addWidget(m_cmb[5]);
    flagRow->addWidget(m_img[2]);
    flagRow->addWidget(m_lbl[31]);
    // Wide enough for five digits plus 16 pixels for the frame.
    m_txt[3]->setFixedWidth(m_txt[3]->fontMetrics().horizontalAdvance(u"00000"_s) + 16);
    flagRow->addWidget(m_txt[3]);
    flagRow->addWidget(m_cmd[0]);
    root->addLayout(flagRow);

    // Detection and quick translation of a short text or a web page.
    auto *quick = new QHBoxLayout;
    quick->addWidget(m_lbl[25]);
    quick->addWidget(m_cmb[4]);
    quick->addWidget(m_txt[2], 1);
    quick->addWidget(m_chk[1]);
    quick->addWidget(m_cmd[3]);
    quick->addWidget(m_cmd[4]);
    quick->addWidget(m_chk[2]);
    quick->addWidget(m_img[5]);
    root->addLayout(quick);

    // The status line with the progress bar under it; the component joins it once it is made.
    m_statusLine = new QHBoxLayout;
    m_statusLine->addWidget(m_lbl[1], 1);
    root->addLayout(m_statusLine);
    root->addWidget(m_barStrip);
    for (int i : {3, 4, 6, 7}) // menu pictures only
        m_img[i]->setVisible(false);
}

void frmU::placeComponent()
{
    // A fixed size from the component's own hint leaves all spare width in the row to the status
    // line.
    m_component->setFixedSize(m_component->sizeHint());
    m_statusLine->addWidget(m_component);
}

void frmU::connectEvents()
{
    // The component passes positional arguments; each handler receives them converted in the order
    // it declares.
    m_kiv->on("WhileTranslating", [this](const ComponentHandle::EventArgs &e) {
        whileTranslating(e.value(0).toInt(), e.value(1).toString(), e.value(2).toInt(), e.value(3).toInt(),
                         e.value(4).toInt(), e.value(5).toInt(), e.value(6).toInt(), e.value(7).toInt(),
                         e.value(8).toString(), e.value(9).toString());
    });
    m_kiv->on("TranslationDone", [this](const ComponentHandle::EventArgs &e) {
        translationDone(e.value(0).toInt(), e.value(1).toString(), e.value(2).toBool(), e.value(3).toInt(),
                        e.value(4).toInt(), e.value(5).toInt(), e.value(6).toInt(), e.value(7).toInt(),
                        e.value(8).toInt(), e.value(9).toString());
    });
    m_kiv->on("SendingInfo", [](const ComponentHandle::EventArgs &) {
        // Nothing is shown: the status line follows the translation events.
    });
    // Older components may lack this event; the window then runs without word highlighting instead
    // of failing.
    if (m_kiv->has("WhileSpeaking")) {
        m_kiv->on("WhileSpeaking", [this](const ComponentHandle::EventArgs &e) {
            whileSpeaking(e.value(0).toInt(), e.value(1).toInt());
        });
    } else {
        qCWarning(lcComponentCalls, "WhileSpeaking: the component raises no such event; spoken words are not highlighted");
    }
}

void frmU::load()
{
    setBusyPointer(true);
    // The client area opens at its designed size, or at the layout's minimum when that is
    // larger.
    const QSize designed(Twips::toPixels(ClientWidthTwips), Twips::toPixels(ClientHeightTwips));
    // Read after placeComponent, so the minimum includes the component.
    const QSize minimum = centralWidget()->minimumSizeHint();
    const int menuHeight = menuBar()->sizeHint().height();
    // Width and height are each the larger value: with a layout minimum 800 pixels wide against a
    // smaller designed width, the client opens 800 wide; the menu bar height is added because
    // resize() sets the whole window, not only the client area.
    resize(qMax(designed.width(), minimum.width()), qMax(designed.height(), minimum.height()) + menuHeight);
    // All pictures start hidden; onTimer shows img(5) only while speech runs.
    for (QLabel *image : std::as_const(m_img))
        image->setVisible(false);
    m_cmd[0]->setVisible(false);

    m_txt[2]->setText(getString(801));
    showStartOfQuickText();
    buildMenus();
    fillPickers(false);
    setWindowTitle(u"Tessaly 2.5"_s);
}

void frmU::fillPickers(bool clear)
{
    if (clear) {
        for (ucComboBoxEx *combo : std::as_const(m_cmb))
            combo->Clear();
    }
    // The pickers use list 2 or list 0 depending on TranslateModeGT; list 1 is the whole
    // catalogue, used only by cmb(4).
    m_listType = m_kiv->get("TranslateModeGT").toBool() ? 2 : 0;

    // One strip of flags per list: the automatic/system entry first for the pickers of the
    // current list, the whole catalogue for the language enumeration.
    const QVariant strips[2] = {
        m_kiv->call("GetFlagsImage", {true, m_listType}),
        m_kiv->call("GetFlagsImage", {false, 1}),
    };
    for (int i = 0; i < 2; ++i) {
        const QPixmap strip = strips[i].value<QPixmap>();
        m_img[i]->setPixmap(strip);
        m_flagLists[std::size_t(i)] = std::make_unique<cImageList>();
        m_flagLists[std::size_t(i)]->CreateFromHandle(24, 16, 11, strip, InterfaceColor::Magenta);
    }
    // cmb(0) to cmb(2) share the flags of the current list; cmb(4) gets the catalogue's strip.
    for (int i : {0, 1, 2})
        m_cmb[i]->setImageList(m_flagLists[0]->himl());
    m_cmb[4]->setImageList(m_flagLists[1]->himl());

    // Each of these pickers starts with one entry whose item value is 0, so language i lands at
    // list index i in them.
    m_cmb[0]->AddItem(getString(0), -1, -1, 0);
    for (int i : {1, 2, 3})
        m_cmb[i]->AddItem(getString(1), -1, -1, 0);

    const int count = m_kiv->call("LanguageCount", {m_listType}).toInt();
    const QString interfaceCode = m_kiv->get("InterfaceCode").toString();
    int interfaceEntry = 0;
    // The user's language as text until a language name is found in it, then its index.
    QString localName = m_kiv->call("GetLocalLanguageCountry").toString();
    int local = -1;
    for (int i = 1; i <= count; ++i) {
        if (language(i, 3, m_listType) == interfaceCode)
            interfaceEntry = i;
        const QString name = language(i, 1, m_listType);
        m_cmb[3]->AddItem(name);
        // The first language whose name occurs in the component's local language text wins; later
        // matches are ignored.
        if (local < 0 && !name.isEmpty() && localName.contains(name))
            local = i;
        const QString item = name + u" ["_s + language(i, 2, m_listType) + u']';
        for (int c : {0, 1, 2})
            m_cmb[c]->AddItem(item, -1, -1, i);
    }
    m_cmd[1]->setText(u"Translate"_s);
    m_cmd[4]->setText(u"Translate"_s);
    m_cmb[0]->setListIndex(0);
    // With a local language found, the target picker opens on its first entry and the flag picker
    // on that language; otherwise both fall back to entry 12.
    if (local >= 0) {
        m_systemListIndex = local;
        m_cmb[1]->setListIndex(0);
    } else {
        m_systemListIndex = 12;
        m_cmb[1]->setListIndex(12);
    }
    m_cmb[3]->setListIndex(m_systemListIndex);

    const int all = m_kiv->call("LanguageCount", {1}).toInt();
    localName = m_kiv->call("GetLocalLanguageCountry").toString();
    local = -1;
    // The catalogue has no leading entry in cmb(4), so language i is stored at index i - 1: a
    // match on language 1 selects index 0.
    for (int i = 1; i <= all; ++i) {
        const QString english = language(i, 0, 1);
        if (local < 0 && !english.isEmpty() && localName.contains(english))
            local = i;
        m_cmb[4]->AddItem(language(i, 1, 1) + u" ["_s + language(i, 2, 1) + u']', -1, -1, i - 1);
    }
    // interfaceEntry stays 0, the first entry, when no language's code matches InterfaceCode.
    m_cmb[2]->setListIndex(interfaceEntry);
    m_txt[3]->setText(QString::number(m_kiv->get("MaxURI").toInt()));
    m_cmb[4]->setListIndex(local >= 0 ? local - 1 : 12);

    m_barWidth = m_lbl[1]->width();
    // Both parts of the bar are moved to x = 20000, out of sight; the track keeps the status
    // line's width so a run only has to move it back.
    placeBar(0, 20000, 0);
    placeBar(6, 20000, m_barWidth);
    for (int i : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18, 19})
        m_lbl[i]->setForeColor(InterfaceColor::Highlight);

    // Built once, or again when clearing: 10 to 100 in steps of 10 fills indices 0 to 9, 125 to
    // 825 in steps of 25 fills indices 10 to 38.
    if (clear || m_cmb[5]->count() == 0) {
        m_cmb[5]->Clear();
        for (int size = 10; size <= 100; size += 10)
            m_cmb[5]->AddItem(QString::number(size));
        for (int size = 125; size <= 825; size += 25)
            m_cmb[5]->AddItem(QString::number(size));
    }
    // Index 18 is 125 + 8 × 25 = 325 %; cmbClick(5) then applies that size as if the user had
    // picked it.
    m_cmb[5]->setListIndex(18);
    cmbClick(5);
}

void frmU::showStartOfQuickText()
{
    // A sample or an address longer than the box is read from its beginning.
    if (auto *line = qobject_cast<QLineEdit *>(m_txt[2]->editor()))
        line->setCursorPosition(0);
}

void frmU::placeBar(int lbl, int left, int width)
{
    // The part sits at the strip's top with its full height; a negative width is taken as 0.
    m_lbl[lbl]->setGeometry(left, 0, qMax(0, width), m_barStrip->height());
}

void frmU::onTimer()
{
    // When speech was started and the component no longer plays, the status line says so once and
    // the flag is cleared.
    if (m_speechStarted && !m_kiv->call("TTS_IsPlaying").toBool()) {
        setCaption(1, m_kiv->get("Title").toString() + u" have stop speaking."_s);
        m_speechStarted = false;
    }
    m_img[5]->setVisible(m_speechStarted);
    // With speech available, reading each text box needs text in it, and the two items at 11 and
    // 12 follow Speaking; otherwise all four are switched off once, and the flag skips that work
    // on later ticks.
    if (m_kiv->has("SpeakAvailable") && m_kiv->get("SpeakAvailable").toBool()) {
        m_mnuO[9]->setEnabled(!m_txt[0]->Text().isEmpty());
        m_mnuO[10]->setEnabled(!m_txt[1]->Text().isEmpty());
        const bool speaking = m_kiv->get("Speaking").toBool();
        m_mnuO[11]->setEnabled(speaking);
        m_mnuO[12]->setEnabled(speaking);
    } else if (!m_speechItemsDisabled) {
        for (int i : {9, 10, 11, 12})
            m_mnuO[i]->setEnabled(false);
        m_speechItemsDisabled = true;
    }
}

bool frmU::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lbl.value(1) && event->type() == QEvent::Resize) {
        m_barWidth = m_lbl[1]->width();
        // Only a track in view, left of 20000, is resized; one parked out of sight is left alone.
        if (m_lbl[6]->x() < 20000)
            placeBar(6, m_lbl[6]->x(), m_barWidth);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmU::closeEvent(QCloseEvent *event)
{
    // A command still waits inside the component: stop its work first and close when it
    // has returned, so that nothing is torn down under it.
    if (m_commandsRunning > 0 || m_kiv->get("IsTranslating").toBool()) {
        m_closeWanted = true;
        m_kiv->call("TranslateCancel", {true});
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

void frmU::unload()
{
    // unload() runs at most once, whichever path reaches it first.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_tmr->stop();
    hide();
    // Lets the hide take effect before the tool windows and image lists are torn down.
    QCoreApplication::processEvents();
    for (auto it = m_toolWindows.begin(); it != m_toolWindows.end(); ++it) {
        if (QWidget *window = it.value()) {
            window->hide();
            window->deleteLater();
        }
    }
    // With the map emptied here, the destructor's loop has no tool window left to delete.
    m_toolWindows.clear();
    // The pickers are detached from the flag lists before the lists are freed, so none keeps a
    // handle to a freed list.
    for (int i : {0, 1, 2, 4})
        m_cmb[i]->setImageList(0);
    m_flagLists[0].reset();
    m_flagLists[1].reset();
    if (m_kiv->has("TTS_Stop"))
        m_kiv->call("TTS_Stop");
}

void frmU::setBusyPointer(bool busy)
{
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void frmU::setCaption(int lbl, const QString &caption)
{
    UniLabel *label = m_lbl.value(lbl);
    if (!label)
        return;
    label->setCaption(caption);
    // A value of the statistics is read with its heading.
    for (const PanelRow &row : runningPanel)
        if (row.value == lbl)
            label->setAccessibleName(m_lbl[row.heading]->Caption() + u' ' + caption);
    for (const PanelRow &row : totalsPanel)
        if (row.value == lbl)
            label->setAccessibleName(m_lbl[row.heading]->Caption() + u' ' + caption);
}

void frmU::setWindowFactory(ToolWindow which, WindowFactory factory)
{
    m_factories.insert(which, std::move(factory));
    // Menu items 18, 19 and 20 open the form demonstration, the downloader and the third tool
    // window; each is enabled only while a non-empty factory is registered.
    const int item = which == ToolWindow::FormDemo ? 18 : which == ToolWindow::Downloader ? 19 : 20;
    if (QAction *action = m_mnuO.value(item))
        action->setEnabled(bool(m_factories.value(which)));
}

QWidget *frmU::toolWindow(ToolWindow which) const
{
    // Null when the window was never opened or has been deleted since.
    return m_toolWindows.value(which).data();
}

void frmU::openToolWindow(ToolWindow which)
{
    // Indexing creates the map entry on first use; a window already made is reused instead of
    // built again.
    QPointer<QWidget> &window = m_toolWindows[which];
    if (!window) {
        const WindowFactory factory = m_factories.value(which);
        if (!factory) {
            qCWarning(lcComponentCalls, "no window is built for this menu item");
            return;
        }
        window = factory(this);
        if (!window)
            return;
    }
    // Clears minimized and maximized so a reopened window comes back at its normal size before
    // being raised.
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- Component calls used throughout ----

QString frmU::language(int index, int infoType, int listType)
{
    return m_kiv->call("Language", {index, infoType, listType}).toString();
}

QString frmU::getString(int text, int language)
{
    return m_kiv->call("GetString", {text, language}).toString();
}

QString frmU::formatKMG(qint64 number, bool isByte)
{
    // The component takes the count as a floating-point number.
    return m_kiv->call("FormatKMG", {QVariant(double(number)), isByte}).toString();
}

QString frmU::formatSecToHMS(int seconds, bool isMilliSeconds, bool showDecimal)
{
    return m_kiv->call("FormatSecToHMS", {seconds, isMilliSeconds, showDecimal}).toString();
}

int frmU::menuFlagSize()
{
    // Older systems drew menu pictures smaller. A version the component cannot name (0,
    // as on this platform) is a current system.
    const int version = m_kiv->call("GetVerOS").toInt();
    // Versions 1 to 8 give 80 %; 0 and anything from 9 up give 100 %.
    return version > 0 && version < 9 ? 80 : 100;
}

void frmU::msgBox(const QString &prompt, int buttons)
{
    m_kiv->call("MsgBoxW", {prompt, buttons});
}

QString frmU::groupedNumber(qint64 value)
{
    // Only the last three digits are split off: 1234567 gives "1234 567", 12005 gives "12 005"
    // (the remainder is padded to three digits), and -5 gives "-5".
    const bool negative = value < 0;
    const qint64 magnitude = negative ? -value : value;
    QString text = magnitude < 1000 ? QString::number(magnitude)
                                    : QString::number(magnitude / 1000) + u' ' + u"%1"_s.arg(qlonglong(magnitude % 1000), 3, 10, QChar(u'0'));
    return negative ? u'-' + text : text;
}
