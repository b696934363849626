// The widget set: Unicode text boxes reading files by their byte-order mark, the combo box's
// events, image lists cut from strips and the grid's typed cells, sorting, locks and events,
// its row heights and the pictures its cells are drawn from; a window's paced repainting.

#include "combo_box_ex.h"
#include "image_list.h"
#include "interface_color.h"
#include "lynx_grid.h"
#include "paint_pacer.h"
#include "unilabel.h"
#include "unitext.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadFile_data();
    void loadFile();
    void loadFileKeepsTextWhenUnreadable();
    void selectionInCodeUnits();
    void longTextArrivesWhole();
    void longTextGoesInByTurns_data();
    void longTextGoesInByTurns();
    void lockedBoxShowsLongParagraphInPieces();
    void piecesKeepPositions_data();
    void piecesKeepPositions();
    void comboListIndexFromCodeIsSilent();
    void comboUserChoiceClicks();
    void comboImagesFromList();
    void imageListCutsStrip();
    void imageListHandleDiesWithList();
    void interfaceColors();
    void labelColors();
    void gridTypedCells();
    void gridSortingKeepsRowNumbers();
    void gridLockedRowsAndEditing();
    void gridEvents();
    void gridHiddenAndRemovedRows();
    void gridRowHeightsFollowTexts_data();
    void gridRowHeightsFollowTexts();
    void gridResumedPaintingRepaintsChangedCells_data();
    void gridResumedPaintingRepaintsChangedCells();
    void gridCellPictures_data();
    void gridCellPictures();
    void gridLinesAsTableViewDrawsThem();
    void pacedWindowPaintsLastState();
    void pacedWindowShowsEndOfBurstSoon();
    void gridCellsForScreenReaders();

private:
    QTemporaryDir m_dir;
};

// Text with characters from several planes: Latin, Cyrillic, CJK and one beyond U+FFFF.
static const QString sample = u"Å ж 中 \U0001F600 x"_s;

static QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

void TestWidgets::loadFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << 0 << sample;
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + encoded("UTF-16LE", sample) << 0 << sample;
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + encoded("UTF-16BE", sample) << 0 << sample;
    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\x00\x00", 4) + encoded("UTF-32LE", sample) << 0 << sample;
    QTest::newRow("UTF-32 BE") << QByteArray("\x00\x00\xFE\xFF", 4) + encoded("UTF-32BE", sample) << 0 << sample;
    // "Hi Mom -☺-!" in UTF-7, once with the mark closed by "-", once with its bits running on.
    QTest::newRow("UTF-7 +/v8-") << QByteArray("+/v8-Hi Mom -+Jjo--!") << 0 << u"Hi Mom -\u263A-!"_s;
    QTest::newRow("UTF-7 +/v8 run on") << QByteArray("+/v8A5Q-") << 0 << u"\u00E5"_s; // FEFF 00E5 in one run
    QTest::newRow("UTF-7 +/v9") << QByteArray("+/v9OLQ-") << 0 << u"\u4E2D"_s;
    // A second mark is text, not a mark.
    QTest::newRow("UTF-8 twice marked") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << 0 << u"\uFEFFa"_s;
    // Without a mark: the ANSI code page by default, or the one asked for.
    QTest::newRow("no mark, ANSI") << QByteArray("caf\xE9 \x80") << 0 << u"café €"_s;
    QTest::newRow("no mark, UTF-8") << u"café"_s.toUtf8() << 65001 << u"café"_s;
    QTest::newRow("no mark, KOI8-R") << QByteArray("\xF0\xD2\xC9") << 20866 << u"При"_s;
    QTest::newRow("empty file") << QByteArray() << 0 << QString();
}

void TestWidgets::loadFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, codePage);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(u"text.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    for (UniText::Mode mode : {UniText::Mode::MultiLine, UniText::Mode::SingleLine}) {
        UniText box(mode);
        box.setText(u"before"_s);
        QVERIFY(box.LoadFile(path, codePage));
        QCOMPARE(box.Text(), expected);
    }
}

void TestWidgets::loadFileKeepsTextWhenUnreadable()
{
    UniText box;
    box.setText(u"kept"_s);
    QVERIFY(!box.LoadFile(m_dir.filePath(u"missing.txt"_s)));
    QCOMPARE(box.Text(), u"kept"_s);

    const QString path = m_dir.filePath(u"plain.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("abc");
    file.close();
    QVERIFY2(!box.LoadFile(path, 12345), "a code page that does not exist");
    QCOMPARE(box.Text(), u"kept"_s);
    // The box's own code page serves when none is given.
    box.setFileCodepage(65001);
    QVERIFY(box.LoadFile(path));
    QCOMPARE(box.Text(), u"abc"_s);
}

void TestWidgets::selectionInCodeUnits()
{
    // The emoji counts as two code units; CR LF becomes one line feed.
    UniText multi;
    multi.setText(u"a\U0001F600b\r\nline two"_s);
    QCOMPARE(multi.Text(), u"a\U0001F600b\nline two"_s);
    multi.SetSel(1, 4);
    QCOMPARE(multi.SelText(), u"\U0001F600b"_s);
    multi.SetSel(0, int(multi.Text().size()));
    QCOMPARE(multi.SelText(), multi.Text());
    multi.SetSel(5, 1000);
    QCOMPARE(multi.SelText(), u"line two"_s);

    UniText single(UniText::Mode::SingleLine);
    single.setMaxLength(4);
    single.setText(u"abcdef"_s);
    QCOMPARE(single.Text(), u"abcd"_s);
    single.SetSel(1, 3);
    QCOMPARE(single.SelText(), u"bc"_s);

    // A locked box keeps its text from typing but still lets it be selected.
    multi.setLocked(true);
    multi.SetSel(0, 1);
    QTest::keyClicks(multi.editor(), u"zz"_s);
    QCOMPARE(multi.Text(), u"a\U0001F600b\nline two"_s);
    QCOMPARE(multi.SelText(), u"a"_s);
}

void TestWidgets::longTextArrivesWhole()
{
    // A long text reads whole at once, a newer text replaces it for good, and a selection
    // reaches its very end.
    QString longText;
    for (int i = 0; i < 20000; ++i)
        longText += u"row %1 ещё \U0001F600\n"_s.arg(i);
    UniText box;
    box.setText(longText);
    QCOMPARE(box.Text(), longText);
    box.setText(u"short"_s);
    QCOMPARE(box.Text(), u"short"_s);
    QTest::qWait(50); // nothing of the old text comes back later
    QCOMPARE(box.Text(), u"short"_s);
    box.setText(longText);
    box.SetSel(int(longText.size()) - 3, int(longText.size()));
    QCOMPARE(box.SelText(), u"\U0001F600\n"_s);
    QCOMPARE(box.Text(), longText);
}

void TestWidgets::longTextGoesInByTurns_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("editable") << false;
    QTest::newRow("locked") << true;
}

// A long text goes into the box over several turns of the event loop; meanwhile it reads whole,
// nobody can type into it, and its setting was one change.
void TestWidgets::longTextGoesInByTurns()
{
    QFETCH(bool, locked);
    QString longText;
    for (int i = 0; i < 8000; ++i)
        longText += u"row %1 ещё \U0001F600\n"_s.arg(i);
    UniText box;
    box.setLocked(locked);
    auto *editor = qobject_cast<QPlainTextEdit *>(box.editor());
    QVERIFY(editor);
    QSignalSpy changes(&box, &UniText::Change);
    box.setText(longText);
    QCOMPARE(changes.count(), 1);
    QVERIFY(box.isFilling());
    QVERIFY(editor->document()->characterCount() < longText.size());
    QCOMPARE(box.Text(), longText);
    QVERIFY(editor->isReadOnly());

    QTRY_VERIFY(!box.isFilling());
    QCOMPARE(editor->toPlainText(), longText);
    QCOMPARE(box.Text(), longText);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(editor->isReadOnly(), locked);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, u"x"_s);
    QCOMPARE(box.Text(), locked ? longText : longText + u'x');
    QCOMPARE(changes.count(), locked ? 1 : 2);
}

// A locked box shows a very long paragraph as lines broken at spaces, yet reads, selects and
// copies the real text; unlocked, it holds the real text again.
void TestWidgets::lockedBoxShowsLongParagraphInPieces()
{
    QString paragraph;
    for (int i = 0; i < 3000; ++i)
        paragraph += u"wörd%1 "_s.arg(i);
    const QString text = u"head\n"_s + paragraph + u"\ntail"_s;
    UniText box;
    box.setLocked(true);
    box.setText(text);
    QTRY_VERIFY(!box.isFilling());
    auto *editor = qobject_cast<QPlainTextEdit *>(box.editor());
    const QTextDocument *document = editor->document();
    QVERIFY2(document->blockCount() > 10, qPrintable(QString::number(document->blockCount())));
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QVERIFY(block.length() <= UniText::PieceLength + 1);
    QCOMPARE(document->characterCount() - 1, text.size());
    QCOMPARE(box.Text(), text);

    // Around the end of the paragraph's first piece.
    const int pieceEnd = document->begin().length() + document->begin().next().length() - 1;
    QCOMPARE(text.at(pieceEnd), u' ');
    box.SetSel(pieceEnd - 3, pieceEnd + 3);
    QCOMPARE(box.SelText(), text.mid(pieceEnd - 3, 6));
    editor->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(pieceEnd - 3, 6));

    box.setLocked(false);
    QCOMPARE(document->blockCount(), 3);
    QCOMPARE(editor->toPlainText(), text);
    QCOMPARE(box.SelText(), text.mid(pieceEnd - 3, 6));
}

void TestWidgets::piecesKeepPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("broken");
    QTest::newRow("short paragraphs") << QString(u"ab cd\n"_s.repeated(2000)) << false;
    QTest::newRow("long paragraph without spaces") << QString(UniText::LongParagraph * 3, u'x') << false;
    QTest::newRow("long paragraph with spaces") << QString(u"x \U0001F600 "_s.repeated(UniText::LongParagraph)) << true;
    QTest::newRow("paragraph just long enough") << QString(u"xxx "_s.repeated(UniText::LongParagraph / 4 + 1)) << true;
}

// Only spaces become line ends, so every position in the text is the same in the box.
void TestWidgets::piecesKeepPositions()
{
    QFETCH(QString, text);
    QFETCH(bool, broken);
    const QString shown = UniText::withPieces(text);
    QCOMPARE(shown.size(), text.size());
    QCOMPARE(shown != text, broken);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (shown.at(i) != text.at(i)) {
            QCOMPARE(text.at(i), u' ');
            QCOMPARE(shown.at(i), u'\n');
        }
    }
    if (broken) {
        for (const QString &line : shown.split(u'\n'))
            QVERIFY(line.size() <= UniText::PieceLength);
    }
}

void TestWidgets::comboListIndexFromCodeIsSilent()
{
    ucComboBoxEx combo;
    for (const QString &text : {u"one"_s, u"two"_s, u"three"_s})
        QVERIFY(combo.AddItem(text));
    QSignalSpy clicks(&combo, &ucComboBoxEx::Click);
    QSignalSpy indexChanges(&combo, &ucComboBoxEx::ListIndexChange);
    combo.setListIndex(2);
    QCOMPARE(combo.ListIndex(), 2);
    QCOMPARE(combo.Text(), u"three"_s);
    combo.setText(u"one"_s);
    QCOMPARE(combo.ListIndex(), 0);
    combo.setListIndex(7);
    QCOMPARE(combo.ListIndex(), -1);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(indexChanges.count(), 0);

    combo.Clear();
    QCOMPARE(combo.ListIndex(), -1);
    QCOMPARE(combo.count(), 0);
}

void TestWidgets::comboUserChoiceClicks()
{
    ucComboBoxEx combo;
    combo.AddItem(u"b"_s);
    combo.AddItem(u"c"_s);
    QVERIFY(combo.AddItem(u"a"_s, 0, 4, -1, 77, 2)); // inserted before the first
    QCOMPARE(combo.itemText(0), u"a"_s);
    QCOMPARE(combo.ItemData(0), 77);
    QCOMPARE(combo.ItemIconIndexSelected(0), 4); // defaults to the list image
    QCOMPARE(combo.ItemIndent(0), 2);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));

    QList<QByteArray> order;
    connect(&combo, &ucComboBoxEx::ListIndexChange, this, [&] { order << "ListIndexChange"; });
    connect(&combo, &ucComboBoxEx::Click, this, [&] { order << "Click:" + QByteArray::number(combo.ListIndex()); });
    combo.setListIndex(0);
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down);
    QCOMPARE(order, (QList<QByteArray>{"ListIndexChange", "Click:1"}));

    // Typing a value into an editable box and pressing Enter is a choice as well.
    ucComboBoxEx sizes;
    sizes.setEditable(true);
    sizes.AddItem(u"10"_s);
    sizes.AddItem(u"20"_s);
    sizes.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sizes));
    QSignalSpy clicks(&sizes, &ucComboBoxEx::Click);
    QSignalSpy edits(&sizes, &ucComboBoxEx::EditChange);
    sizes.lineEdit()->selectAll();
    QTest::keyClicks(sizes.lineEdit(), u"999"_s);
    QTest::keyClick(sizes.lineEdit(), Qt::Key_Return);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(edits.count(), 1);
    QCOMPARE(sizes.Text(), u"999"_s);
    sizes.setText(u"375"_s);
    QCOMPARE(sizes.Text(), u"375"_s);
    QCOMPARE(clicks.count(), 1);
}

static QPixmap strip(const QList<QColor> &cells, QSize size)
{
    QImage image(size.width() * int(cells.size()), size.height(), QImage::Format_RGB32);
    for (int i = 0; i < cells.size(); ++i)
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixelColor(i * size.width() + x, y, cells.at(i));
    return QPixmap::fromImage(image);
}

void TestWidgets::comboImagesFromList()
{
    cImageList images;
    QVERIFY(images.CreateFromHandle(24, 16, 11, strip({Qt::red, Qt::green}, {16, 11}), InterfaceColor::Magenta));
    ucComboBoxEx combo;
    combo.AddItem(u"auto"_s, -1, -1, 0);
    combo.AddItem(u"green"_s, -1, -1, 1);
    combo.setImageList(images.himl());
    QCOMPARE(combo.ImageList(), images.himl());
    // The closed box shows the selected image of the current item.
    combo.setListIndex(1);
    QCOMPARE(combo.itemIcon(1).pixmap(16, 11).toImage().pixelColor(3, 3), QColor(Qt::green));
    // A list made again invalidates the old handle; the box lets it go.
    QVERIFY(images.CreateFromHandle(24, 16, 11, strip({Qt::blue}, {16, 11}), InterfaceColor::Magenta));
    QCOMPARE(combo.ImageList(), 0);
    QVERIFY(combo.itemIcon(1).isNull());
}

void TestWidgets::imageListCutsStrip()
{
    const QColor magenta(255, 0, 255);
    // Three cells; the middle one has a magenta border that must turn transparent.
    QPixmap pixmap = strip({Qt::red, magenta, Qt::blue}, {16, 11});
    {
        QPainter painter(&pixmap);
        painter.fillRect(16 + 4, 3, 8, 5, Qt::yellow);
    }
    cImageList images;
    QCOMPARE(images.himl(), 0);
    QVERIFY(images.CreateFromHandle(24, 16, 11, pixmap, InterfaceColor::Magenta));
    QVERIFY(images.himl() != 0);
    QCOMPARE(images.count(), 3);
    QCOMPARE(images.imageSize(), QSize(16, 11));
    const QImage first = images.image(0).toImage();
    const QImage middle = images.image(1).toImage();
    const QImage last = images.image(2).toImage();
    QCOMPARE(first.size(), QSize(16, 11));
    QCOMPARE(first.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(last.pixelColor(15, 10), QColor(Qt::blue));
    QCOMPARE(middle.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(middle.pixelColor(15, 10).alpha(), 0);
    QCOMPARE(middle.pixelColor(6, 4), QColor(Qt::yellow));
    QVERIFY(images.image(3).isNull());
    QCOMPARE(cImageList::fromHandle(images.himl()), &images);

    QVERIFY(!images.CreateFromHandle(24, 16, 11, QPixmap(), InterfaceColor::Magenta));
    QCOMPARE(images.himl(), 0);
    QCOMPARE(images.count(), 0);
}

void TestWidgets::imageListHandleDiesWithList()
{
    int handle = 0;
    {
        cImageList images;
        QVERIFY(images.CreateFromHandle(24, 16, 11, strip({Qt::red}, {16, 11}), InterfaceColor::Magenta));
        handle = images.himl();
        QVERIFY(cImageList::fromHandle(handle));
    }
    QCOMPARE(cImageList::fromHandle(handle), nullptr);
}

void TestWidgets::interfaceColors()
{
    // Red is the low byte; the top bit names a system colour of the desktop's palette.
    QCOMPARE(InterfaceColor::toQColor(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(InterfaceColor::toQColor(0xFF0000), QColor(0, 0, 255));
    QCOMPARE(InterfaceColor::toQColor(InterfaceColor::rgb(1, 2, 3)), QColor(1, 2, 3));
    QCOMPARE(InterfaceColor::toQColor(InterfaceColor::Highlight), QApplication::palette().color(QPalette::Highlight));
    QCOMPARE(InterfaceColor::toQColor(InterfaceColor::ButtonText), QApplication::palette().color(QPalette::ButtonText));
    QCOMPARE(InterfaceColor::fromQColor(QColor(10, 20, 30)), InterfaceColor::rgb(10, 20, 30));
}

void TestWidgets::labelColors()
{
    UniLabel label(u"Translation Info"_s);
    label.setForeColor(InterfaceColor::Red);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    label.setBackColor(InterfaceColor::Highlight);
    label.setOpaque(true);
    QVERIFY(label.autoFillBackground());
    QCOMPARE(label.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Highlight));
    label.setCaption(u"日本語"_s);
    QCOMPARE(label.Caption(), u"日本語"_s);
    QCOMPARE(label.accessibleName(), u"日本語"_s);
    label.setCaption(u"<b>x</b>"_s);
    QCOMPARE(label.textFormat(), Qt::PlainText);
}

// A grid like the download window's: number, text, check box, progress bar, button.
static void fillGrid(LynxGrid &grid)
{
    grid.AddColumn(u"Nr"_s, 300, LynxGrid::AlignRight, LynxGrid::Number);
    grid.AddColumn(u"File"_s, 1500, LynxGrid::AlignLeft, LynxGrid::Text);
    grid.AddColumn(u"Run"_s, 465, LynxGrid::AlignCenter, LynxGrid::CheckBox);
    grid.AddColumn(u"Progress"_s, 800, LynxGrid::AlignCenter, LynxGrid::ProgressBar);
    grid.AddColumn(u"Stop"_s, 500, LynxGrid::AlignCenter, LynxGrid::Button);
    QCOMPARE(grid.AddItem(u"10\tbeta.zip\ttrue\t40\tStop"_s), 0);
    QCOMPARE(grid.AddItem(u"9\talpha.jpg\t\t5\tStop"_s), 1);
    QCOMPARE(grid.AddItem(u"100\tgamma.exe"_s), 2); // missing cells stay empty
}

// The grid filled with the small fixture and shown at size; false when it never showed.
static bool showFilledGrid(LynxGrid &grid, QSize size = {600, 300})
{
    fillGrid(grid);
    grid.resize(size);
    grid.show();
    return QTest::qWaitForWindowExposed(&grid);
}

void TestWidgets::gridTypedCells()
{
    LynxGrid grid;
    fillGrid(grid);
    QCOMPARE(grid.Rows(), 3);
    QCOMPARE(grid.Cols(), 5);
    QCOMPARE(grid.CellValue(0, 0), QVariant(10));
    QCOMPARE(grid.CellValue(0, 2), QVariant(true));
    QCOMPARE(grid.CellValue(1, 2), QVariant(false));
    QCOMPARE(grid.CellValue(0, 3), QVariant(40));
    QCOMPARE(grid.CellText(2, 4), QString());
    QCOMPARE(grid.CellText(0, 1), u"beta.zip"_s);

    grid.setCellValue(1, 2, true);
    QCOMPARE(grid.CellValue(1, 2), QVariant(true));
    // A tick read without a variant; cells of other types (a progress bar at 40) are never
    // ticked.
    QVERIFY(grid.CellChecked(1, 2));
    QVERIFY(!grid.CellChecked(0, 3));
    QVERIFY(!grid.CellChecked(1, 5));
    grid.setCellProgressValue(1, 3, 250);
    QCOMPARE(grid.CellValue(1, 3), QVariant(100));
    grid.setCellText(1, 0, u"2,5"_s);
    QCOMPARE(grid.CellValue(1, 0), QVariant(2.5));
    grid.setCellText(1, 0, u"x"_s);
    QVERIFY(!grid.CellValue(1, 0).isValid());
    grid.setCellBackColor(2, 1, InterfaceColor::rgb(0, 128, 0));
    QCOMPARE(grid.cellBackColor(2, 1), QColor(0, 128, 0));
    QCOMPARE(grid.view()->model()->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 128, 0));
    // Out-of-range cells answer nothing and change nothing.
    grid.setCellText(9, 9, u"x"_s);
    QCOMPARE(grid.CellText(9, 9), QString());
}

void TestWidgets::gridSortingKeepsRowNumbers()
{
    LynxGrid grid;
    fillGrid(grid);
    QHeaderView *header = grid.view()->horizontalHeader();
    QAbstractItemModel *shown = grid.view()->model();
    // Numbers sort by value (9 < 10 < 100), not as texts.
    header->setSortIndicator(0, Qt::AscendingOrder);
    QCOMPARE(shown->index(0, 1).data().toString(), u"alpha.jpg"_s);
    QCOMPARE(shown->index(1, 1).data().toString(), u"beta.zip"_s);
    QCOMPARE(shown->index(2, 1).data().toString(), u"gamma.exe"_s);
    header->setSortIndicator(1, Qt::DescendingOrder);
    QCOMPARE(shown->index(0, 1).data().toString(), u"gamma.exe"_s);
    // Row numbers stay those of adding, whatever is shown.
    QCOMPARE(grid.CellText(0, 1), u"beta.zip"_s);
    grid.setRedraw(false);
    QCOMPARE(grid.AddItem(u"1\tzeta.txt"_s), 3);
    grid.setRedraw(true);
    QCOMPARE(shown->index(0, 1).data().toString(), u"zeta.txt"_s);
    QCOMPARE(grid.CellText(3, 1), u"zeta.txt"_s);
}

void TestWidgets::gridLockedRowsAndEditing()
{
    LynxGrid grid;
    fillGrid(grid);
    QAbstractItemModel *shown = grid.view()->model();
    QVERIFY(!(shown->flags(shown->index(0, 1)) & Qt::ItemIsEditable));
    grid.setAllowEdit(true);
    QVERIFY(shown->flags(shown->index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(shown->flags(shown->index(0, 2)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(shown->flags(shown->index(0, 4)) & Qt::ItemIsEditable));
    grid.setRowLocked(0, true);
    QVERIFY(grid.RowLocked(0));
    QVERIFY(!(shown->flags(shown->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!(shown->flags(shown->index(0, 2)) & Qt::ItemIsUserCheckable));
    QVERIFY(shown->flags(shown->index(1, 1)) & Qt::ItemIsEditable);

    // A click ticks an unlocked row's box, not a locked one's.
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTableView *view = grid.view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(shown->index(1, 2)).center());
    QCOMPARE(grid.CellValue(1, 2), QVariant(true));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(shown->index(0, 2)).center());
    QCOMPARE(grid.CellValue(0, 2), QVariant(true)); // unchanged

    // Typing into a number cell takes only digits and their signs.
    const QModelIndex number = shown->index(1, 0);
    view->setCurrentIndex(number);
    view->edit(number);
    auto *editor = view->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, u"1x2.5"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(grid.CellText(1, 0), u"12.5"_s); // the editor hands its text over on the next turn
}

void TestWidgets::gridEvents()
{
    LynxGrid grid;
    QVERIFY(showFilledGrid(grid));
    QSignalSpy clicks(&grid, &LynxGrid::CellClick);
    QSignalSpy buttons(&grid, &LynxGrid::CellButtonClick);
    QTableView *view = grid.view();
    QAbstractItemModel *shown = view->model();
    // Sorted descending by number: the row shown first is row 2 (100).
    view->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                      view->visualRect(shown->index(0, 1)).center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), (QVariantList{2, 1, 3}));
    QCOMPARE(buttons.count(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(shown->index(1, 4)).center());
    QCOMPARE(buttons.count(), 1);
    QCOMPARE(buttons.at(0), (QVariantList{0, 4}));
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(1), (QVariantList{0, 4, 0}));
}

void TestWidgets::gridHiddenAndRemovedRows()
{
    LynxGrid grid;
    fillGrid(grid);
    grid.setRowVisible(1, false);
    QVERIFY(!grid.RowVisible(1));
    QCOMPARE(grid.view()->model()->rowCount(), 2);
    QCOMPARE(grid.Rows(), 3);
    grid.RemoveRow(0);
    QCOMPARE(grid.Rows(), 2);
    QCOMPARE(grid.CellText(0, 1), u"alpha.jpg"_s); // later rows move up
    QVERIFY(!grid.RowVisible(0));
    grid.RowColSet(1);
    QCOMPARE(grid.Row(), 1);
    grid.Clear();
    QCOMPARE(grid.Rows(), 0);
}

// What QTableView itself would make a row's height: its tallest cell, not below the row header.
static int measuredRowHeight(QTableView *view, int shownRow)
{
    // Public as a member of QAbstractItemView, protected in QTableView.
    const QAbstractItemView *measuring = view;
    return qMax(measuring->sizeHintForRow(shownRow), view->verticalHeader()->sectionSizeHint(shownRow));
}

enum class GridChange { LongText, ShortTextAgain, TextsAroundColumnWidth, NarrowerColumn, LargerFont, RowAdded, SortedByText };

void TestWidgets::gridRowHeightsFollowTexts_data()
{
    QTest::addColumn<GridChange>("change");
    QTest::newRow("a long text wraps") << GridChange::LongText;
    QTest::newRow("a short text again") << GridChange::ShortTextAgain;
    QTest::newRow("texts about as wide as the column") << GridChange::TextsAroundColumnWidth;
    QTest::newRow("a narrower column") << GridChange::NarrowerColumn;
    QTest::newRow("a larger font") << GridChange::LargerFont;
    QTest::newRow("a row added") << GridChange::RowAdded;
    QTest::newRow("sorted by a text column") << GridChange::SortedByText;
}

// Row heights are taken from the heights the grid remembers for each column's texts: after any
// change they are what QTableView's own measuring of every cell gives.
void TestWidgets::gridRowHeightsFollowTexts()
{
    QFETCH(GridChange, change);
    LynxGrid grid;
    QVERIFY(showFilledGrid(grid, {600, 400}));
    QTableView *view = grid.view();
    const QString longText = u"a file name long enough to wrap over several lines of its cell.zip"_s;
    grid.setCellText(0, 1, longText);
    QTRY_COMPARE(view->rowHeight(0), measuredRowHeight(view, 0));
    const int wrapped = view->rowHeight(0);
    QVERIFY(wrapped > view->rowHeight(1));

    switch (change) {
    case GridChange::LongText:
        grid.setCellText(2, 1, longText + longText);
        break;
    case GridChange::ShortTextAgain:
        grid.setCellText(0, 1, u"short.zip"_s);
        break;
    case GridChange::TextsAroundColumnWidth: {
        // From a little narrower than the cell to a little wider, a word at a time: one line
        // or two, each as high as the view measures it.
        const QFontMetrics metrics(view->font());
        const int width = view->columnWidth(1);
        QString words = u"0"_s;
        while (metrics.horizontalAdvance(words) < width - 24)
            words += u" 0"_s;
        for (; metrics.horizontalAdvance(words) < width + 8; words += u" 0"_s) {
            grid.setCellText(2, 1, words);
            QTRY_COMPARE(view->rowHeight(2), measuredRowHeight(view, 2));
        }
        QVERIFY(view->rowHeight(2) > view->rowHeight(1));
        break;
    }
    case GridChange::NarrowerColumn:
        view->setColumnWidth(1, view->columnWidth(1) / 2);
        break;
    case GridChange::LargerFont: {
        QFont larger = view->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        view->setFont(larger);
        break;
    }
    case GridChange::RowAdded:
        grid.AddItem(u"7\t"_s + longText);
        break;
    case GridChange::SortedByText:
        view->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
        break;
    }
    for (int shownRow = 0; shownRow < view->model()->rowCount(); ++shownRow)
        QTRY_COMPARE(view->rowHeight(shownRow), measuredRowHeight(view, shownRow));
    if (change == GridChange::ShortTextAgain)
        QVERIFY(view->rowHeight(0) < wrapped);
    if (change == GridChange::NarrowerColumn || change == GridChange::LargerFont)
        QVERIFY(view->rowHeight(0) > wrapped);
}

// Records the areas the grid's cells are repainted in.
class PaintedAreas : public QObject
{
public:
    explicit PaintedAreas(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

void TestWidgets::gridResumedPaintingRepaintsChangedCells_data()
{
    QTest::addColumn<QList<int>>("changedColumns");
    QTest::newRow("neighbouring cells") << QList<int>{2, 3};
    QTest::newRow("cells apart in one row") << QList<int>{0, 3};
}

// Suspending and resuming the grid's painting around changes of cells repaints those cells,
// not the whole grid, nor the unchanged cells between two changed ones of a row.
void TestWidgets::gridResumedPaintingRepaintsChangedCells()
{
    QFETCH(QList<int>, changedColumns);
    LynxGrid grid;
    QVERIFY(showFilledGrid(grid));
    QTableView *view = grid.view();
    QTRY_COMPARE(view->rowHeight(0), measuredRowHeight(view, 0));
    QCoreApplication::processEvents();
    PaintedAreas areas(view->viewport());
    grid.setRedraw(false);
    for (const int column : changedColumns) {
        switch (column) {
        case 0: grid.setCellText(1, 0, u"77"_s); break;
        case 2: grid.setCellValue(1, 2, true); break;
        case 3: grid.setCellProgressValue(1, 3, 70); break;
        }
    }
    grid.setRedraw(true);
    QTRY_VERIFY(areas.paints > 0);
    // The grid lines beside the cells are repainted with them.
    QRegion changed;
    for (const int column : changedColumns)
        changed += view->visualRect(view->model()->index(1, column)).adjusted(-2, -2, 2, 2);
    const QRect beyond = (areas.painted - changed).boundingRect();
    QVERIFY2(beyond.isEmpty(), qPrintable(u"painted beyond the changed cells: %1,%2 %3x%4"_s.arg(beyond.x()).arg(beyond.y())
                                              .arg(beyond.width()).arg(beyond.height())));
}

enum class CellChange { Progress, Tick, Text, BackColour, Selection };

void TestWidgets::gridCellPictures_data()
{
    QTest::addColumn<CellChange>("change");
    QTest::addColumn<int>("column");
    QTest::newRow("progress") << CellChange::Progress << 3;
    QTest::newRow("tick") << CellChange::Tick << 2;
    QTest::newRow("text") << CellChange::Text << 1;
    QTest::newRow("back colour") << CellChange::BackColour << 1;
    QTest::newRow("selection") << CellChange::Selection << 4;
}

// Cells are drawn from kept pictures of their look: a change of anything the cell shows gives
// it a new picture, and a picture looks as the cell drawn directly does.
void TestWidgets::gridCellPictures()
{
    QFETCH(CellChange, change);
    QFETCH(int, column);
    LynxGrid grid;
    fillGrid(grid);
    grid.setAllowEdit(true);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTableView *view = grid.view();
    QTRY_COMPARE(view->rowHeight(1), measuredRowHeight(view, 1));
    const auto cellPicture = [&] {
        QCoreApplication::processEvents();
        return view->viewport()->grab(view->visualRect(view->model()->index(1, column))).toImage();
    };
    const QImage before = cellPicture();
    // Drawn once more with nothing changed: the kept picture.
    QCOMPARE(cellPicture(), before);

    switch (change) {
    case CellChange::Progress: grid.setCellProgressValue(1, column, 95); break;
    case CellChange::Tick: grid.setCellValue(1, column, true); break;
    case CellChange::Text: grid.setCellText(1, column, u"other.jpg"_s); break;
    case CellChange::BackColour: grid.setCellBackColor(1, column, InterfaceColor::rgb(250, 61, 36)); break;
    case CellChange::Selection: grid.RowColSet(1); break;
    }
    const QImage after = cellPicture();
    QVERIFY(after != before);

    // The same cell drawn directly: a background that is no plain colour is never kept.
    QWidget *viewport = view->viewport();
    QPalette palette = viewport->palette();
    QPixmap ground(8, 8);
    ground.fill(palette.color(viewport->backgroundRole()));
    palette.setBrush(viewport->backgroundRole(), QBrush(ground));
    viewport->setPalette(palette);
    const QImage direct = cellPicture();
    QCOMPARE(direct.size(), after.size());
    // Gradients may round a channel differently by one step.
    for (int y = 0; y < direct.height(); ++y) {
        for (int x = 0; x < direct.width(); ++x) {
            const QColor a = direct.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            const int difference = qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
            QVERIFY2(difference <= 2, qPrintable(u"pixel %1,%2 differs by %3"_s.arg(x).arg(y).arg(difference)));
        }
    }
}

// The grid's cells carry their grid lines: in the colour and at the places where QTableView
// draws its own over the same rows and columns.
void TestWidgets::gridLinesAsTableViewDrawsThem()
{
    LynxGrid grid;
    QVERIFY(showFilledGrid(grid));
    QTableView *view = grid.view();
    QTRY_COMPARE(view->rowHeight(2), measuredRowHeight(view, 2));
    QTableView plain;
    plain.setModel(view->model());
    plain.setShowGrid(true);
    plain.verticalHeader()->hide();
    plain.horizontalHeader()->hide();
    plain.resize(view->size());
    for (int column = 0; column < grid.Cols(); ++column)
        plain.setColumnWidth(column, view->columnWidth(column));
    for (int row = 0; row < grid.Rows(); ++row)
        plain.setRowHeight(row, view->rowHeight(row));
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const QImage ours = view->viewport()->grab().toImage();
    const QImage theirs = plain.viewport()->grab().toImage();
    const int width = view->columnViewportPosition(grid.Cols() - 1) + view->columnWidth(grid.Cols() - 1);
    const int height = view->rowViewportPosition(grid.Rows() - 1) + view->rowHeight(grid.Rows() - 1);
    QVERIFY(width <= ours.width() && height <= ours.height());
    const auto sameAt = [&](int x, int y) {
        return ours.pixelColor(x, y) == theirs.pixelColor(x, y) ? QString()
                                                                : u"pixel %1,%2 differs"_s.arg(x).arg(y);
    };
    for (int column = 0; column < grid.Cols(); ++column) {
        const int x = view->columnViewportPosition(column) + view->columnWidth(column) - 1;
        for (int y = 0; y < height; ++y)
            QVERIFY2(sameAt(x, y).isEmpty(), qPrintable(sameAt(x, y)));
    }
    for (int row = 0; row < grid.Rows(); ++row) {
        const int y = view->rowViewportPosition(row) + view->rowHeight(row) - 1;
        for (int x = 0; x < width; ++x)
            QVERIFY2(sameAt(x, y).isEmpty(), qPrintable(sameAt(x, y)));
    }
}

// A widget that remembers which of its values it painted, and when.
class Counter : public QWidget
{
public:
    int value = 0;
    QList<std::pair<int, qint64>> painted;
    QElapsedTimer clock;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawText(rect(), QString::number(value));
        painted.append({value, clock.elapsed()});
    }
};

// A window changing on every turn of the event loop repaints at most once per interval, and
// the last state is painted when the changes stop.
void TestWidgets::pacedWindowPaintsLastState()
{
    QWidget window;
    auto *counter = new Counter;
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(counter);
    constexpr int interval = 30;
    auto *pacer = new PaintPacer(&window, interval);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    counter->clock.start();
    counter->painted.clear();

    QElapsedTimer running;
    running.start();
    int changes = 0;
    while (running.elapsed() < 10 * interval) {
        ++counter->value;
        counter->update();
        ++changes;
        QCoreApplication::processEvents();
    }
    // A repaint asked for now waits at most one interval, and none once the interval is over.
    QVERIFY(pacer->untilNextRepaint() <= interval);
    QTRY_VERIFY(!pacer->holding());
    QTRY_COMPARE(pacer->untilNextRepaint(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!counter->painted.isEmpty());
    QCOMPARE(counter->painted.constLast().first, counter->value);
    QVERIFY2(counter->painted.size() < changes, qPrintable(u"%1 paints for %2 changes"_s.arg(counter->painted.size()).arg(changes)));
    // A slow machine only makes the gaps longer; half the interval leaves room for how late
    // a paint reaches the widget after its window began repainting.
    for (qsizetype i = 1; i < counter->painted.size(); ++i) {
        const qint64 gap = counter->painted.at(i).second - counter->painted.at(i - 1).second;
        QVERIFY2(gap >= interval / 2, qPrintable(u"paints %1 ms apart"_s.arg(gap)));
    }
}

// Told that a burst of changes is over, a paced window paints what it holds back on the next
// turn, and what is asked for within one interval after that without waiting.
void TestWidgets::pacedWindowShowsEndOfBurstSoon()
{
    QWidget window;
    auto *counter = new Counter;
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(counter);
    // An interval no run of this test lasts: whatever is painted after the first request
    // was let through.
    auto *pacer = new PaintPacer(&window, 3600 * 1000);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const auto change = [&] {
        ++counter->value;
        counter->update();
        QCoreApplication::processEvents();
    };
    change();
    change();
    QVERIFY(pacer->holding());
    QVERIFY(counter->painted.isEmpty() || counter->painted.constLast().first < counter->value);

    pacer->repaintSoon();
    QTRY_VERIFY(!counter->painted.isEmpty() && counter->painted.constLast().first == counter->value);
    QVERIFY(!pacer->holding());
    change();
    QCOMPARE(pacer->untilNextRepaint(), 0);
    QTRY_COMPARE(counter->painted.constLast().first, counter->value);
    QVERIFY(!pacer->holding());
}

// What a screen reader gets of the grid: cells by the rows shown, button cells as buttons that
// can be pressed as a click does, check boxes the user may tick as cells that can be toggled.
void TestWidgets::gridCellsForScreenReaders()
{
    LynxGrid grid;
    fillGrid(grid);
    grid.setAllowEdit(true);
    grid.setRowLocked(2, true);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Shown by number, descending: row 2 (100) first, then row 0 (10), then row 1 (9).
    grid.view()->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid.view());
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface *cells = table->tableInterface();
    QCOMPARE(cells->rowCount(), 3);
    QCOMPARE(cells->columnCount(), 5);

    QAccessibleInterface *file = cells->cellAt(1, 1);
    QCOMPARE(file->role(), QAccessible::Cell);
    QCOMPARE(file->text(QAccessible::Name), u"beta.zip"_s);
    QCOMPARE(file->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), u"File"_s);
    QCOMPARE(cells->cellAt(1, 3)->text(QAccessible::Name), u"40%"_s);

    // The Stop button of the row shown second is row 0's.
    QSignalSpy buttons(&grid, &LynxGrid::CellButtonClick);
    QSignalSpy clicks(&grid, &LynxGrid::CellClick);
    QAccessibleInterface *stop = cells->cellAt(1, 4);
    QCOMPARE(stop->role(), QAccessible::Button);
    QVERIFY(stop->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    stop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(buttons.count(), 0); // pressed on the next turn: the screen reader's call returns first
    QTRY_COMPARE(buttons.count(), 1);
    QCOMPARE(buttons.at(0), (QVariantList{0, 4}));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!file->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // Ticking: row 1 (shown third) may be ticked, the locked row 2 (shown first) not.
    QAccessibleInterface *tick = cells->cellAt(2, 2);
    QVERIFY(tick->state().checkable);
    QVERIFY(!tick->state().checked);
    tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(grid.CellValue(1, 2), QVariant(true));
    QVERIFY(cells->cellAt(2, 2)->state().checked);
    QAccessibleInterface *locked = cells->cellAt(0, 2);
    QVERIFY(!locked->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    // Rows added later are read too.
    grid.AddItem(u"1\tlast.txt"_s);
    QCOMPARE(cells->rowCount(), 4);
    QCOMPARE(cells->cellAt(3, 1)->text(QAccessible::Name), u"last.txt"_s);
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
