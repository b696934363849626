#pragma once

// The grid's model (rows in the order they were added) and the view's filter and sort
// order over it.

#include <QAbstractTableModel>
#include <QBitArray>
#include <QCache>
#include <QColor>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QHash>
#include <QHeaderView>
#include <QStringList>
#include <QList>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <optional>

struct LynxGridColumn
{
    QString caption;
    int alignment = 4;
    int dataType = 0;
};

struct LynxGridCell
{
    QString text;
    bool checked = false;
    int progress = 0;
    std::optional<QColor> back;
};

struct LynxGridRow
{
    QList<LynxGridCell> cells;
    bool locked = false;
    bool visible = true;
};

class LynxGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The value a column sorts by: numbers by value, check boxes and progress bars too.
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int DataTypeRole = Qt::UserRole + 2;
    static constexpr int ProgressRole = Qt::UserRole + 3;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(columns.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void addColumn(const LynxGridColumn &column);
    int addRow(const QStringList &texts);
    void removeRowAt(int row);
    void clearRows();
    void changed(int row, int col);
    void rowChanged(int row);

    // While held, changes are only noted; release() then reports, for each row that changed,
    // one change of each run of neighbouring changed cells. A batch of many cell changes so
    // costs the view one update of the cells it touched, and no more: a row whose sizes and
    // progress change does not repaint the unchanged cells between them.
    void hold() { held = true; }
    void release();
    // Whether a cell or a row changed since the rows were last sorted.
    bool sortStale = false;

Q_SIGNALS:
    // A cell's text changed (at once, even while changes are held): the row's height may too.
    void textChanged(int row);

public:
    // Whether the user may edit cells at all.
    bool allowEdit = false;
    QList<LynxGridColumn> columns;
    QList<LynxGridRow> rows;

private:
    void noteChange(int row, int firstColumn, int lastColumn);

    bool held = false;
    // The changed columns of each row changed while held.
    QHash<int, QBitArray> heldChanges;
};

// Hides invisible rows and sorts by the header the user clicked; no column sorted keeps the
// order of the model.
class LynxGridRows : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void rowVisibilityChanged() { invalidateRowsFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// Everything a cell's picture depends on, besides the view's font and style.
struct LynxGridCellLook
{
    QString text;
    int width = 0;
    int height = 0;
    qreal pixelRatio = 1;
    int type = 0;
    int value = 0;
    int state = 0;
    int features = 0;
    int alignment = 0;
    int position = 0;
    QRgb back = 0;
    int backStyle = 0;
    QRgb ground = 0;
    qint64 palette = 0;
    bool operator==(const LynxGridCellLook &) const = default;
};
size_t qHash(const LynxGridCellLook &look, size_t seed = 0);

// Draws and edits the typed cells, each with its grid lines. A repaint of the grid draws every
// cell in the repainted area, and drawing a cell (laying out its text, or a styled bar, button
// or box) costs far more than copying a picture of it: the pictures of recently drawn cells are
// kept, and a cell that looks as one of them is copied. The view forgets them when its font,
// style or colours change.
class LynxGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width of the grid lines drawn at the right and bottom edges of every cell.
    static constexpr int GridLine = 1;
    // A cell's area less its grid lines.
    static QRect inside(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void forgetPictures() { m_pictures.clear(); }

private:
    // Draws the cell whose look is given into look.rect; value is the progress of a bar, or
    // for a check box 1 when ticked plus 2 when the user may tick it.
    void drawCell(QPainter *painter, QStyleOptionViewItem &look, int type, int value) const;
    static void drawGridLines(QPainter *painter, const QRect &cell, const QStyleOptionViewItem &option);

    // At most 4 MB of pictures (costs in kilobytes).
    mutable QCache<LynxGridCellLook, QPixmap> m_pictures{4096};
};

// The grid's column headers. The view asks for their size after every change of its rows, and
// the toolkit's header measures every section's caption again each time; the size is kept
// until a caption, the sort indicator, the sections, the font or the style changes.
class LynxGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit LynxGridHeader(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    void forgetSize() { m_size = QSize(); }
    mutable QSize m_size;
};

// The grid's view. Row heights follow the wrapped texts of the rows' cells; measuring a text
// means laying it out, which costs far more than anything else the grid does when its rows
// change often. A column's cells share their look (font, width, alignment, type), so a cell's
// height depends only on its text: each column remembers the height of every text it has
// measured, until the column's width, the font or the style changes; a text that surely takes
// one line is as high as any other such text of its column, and is not laid out at all.
class LynxGridView : public QTableView
{
    Q_OBJECT

public:
    explicit LynxGridView(QWidget *parent = nullptr);

    LynxGridDelegate *delegate() const { return m_delegate; }

    // What a click on the shown cell does, for assistive tools that press a button cell. It is
    // done on the next turn of the event loop: the tool waits for its request to return, and
    // the click may open a box that waits for the user.
    void pressCell(const QModelIndex &shown);
    // Screen readers read button cells as buttons they can press (lynx_grid_accessibility.cpp).
    static void installAccessibility();

    // The height the shown row needs: that of its tallest cell, as QTableView measures it.
    int rowHeightHint(int shownRow);
    // Forgets the measured heights of one column (its width changed) or of all.
    void forgetHeights(int column);
    void forgetAllHeights();

Q_SIGNALS:
    // A new font or style changes every row's height.
    void allHeightsForgotten();

protected:
    void changeEvent(QEvent *event) override;

private:
    int cellHeightHint(const QModelIndex &shown, QStyleOptionViewItem &option);

    LynxGridDelegate *m_delegate;
    QList<QHash<QString, int>> m_heightsByText;
    // Per column, the height of a text that takes one line (-1 until one is measured).
    QList<int> m_oneLineHeights;
    int m_headerHeight = -1;
};
