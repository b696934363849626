#include "lynx_grid.h"

#include "interface_color.h"
#include "lynx_grid_p.h"
#include "twips.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>

#include <utility>

using namespace Qt::StringLiterals;

// ---- Model ----

QVariant LynxGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns.size())
        return {};
    const LynxGridColumn &column = columns.at(index.column());
    const LynxGridRow &row = rows.at(index.row());
    // The view asks for a dozen roles of every cell it paints: the cell is read in place.
    static const LynxGridCell noCell;
    const LynxGridCell &cell = index.column() < row.cells.size() ? row.cells.at(index.column()) : noCell;
    switch (role) {
    case Qt::DisplayRole:
        if (column.dataType == LynxGrid::CheckBox)
            return {};
        return cell.text;
    case Qt::EditRole:
        return cell.text;
    case Qt::AccessibleTextRole:
        if (column.dataType == LynxGrid::CheckBox)
            return cell.checked ? u"checked"_s : u"unchecked"_s;
        if (column.dataType == LynxGrid::ProgressBar)
            return u"%1%"_s.arg(cell.progress);
        return cell.text;
    case Qt::TextAlignmentRole:
        switch (column.alignment) {
        case LynxGrid::AlignCenter: return int(Qt::AlignHCenter | Qt::AlignVCenter);
        case LynxGrid::AlignRight: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::BackgroundRole:
        return cell.back ? QVariant(*cell.back) : QVariant();
    case SortRole:
        switch (column.dataType) {
        case LynxGrid::Number: {
            bool ok = false;
            const double value = QString(cell.text).replace(u',', u'.').toDouble(&ok);
            return ok ? QVariant(value) : QVariant(-std::numeric_limits<double>::infinity());
        }
        case LynxGrid::CheckBox: return int(cell.checked);
        case LynxGrid::ProgressBar: return cell.progress;
        default: return cell.text;
        }
    case DataTypeRole:
        return column.dataType;
    case ProgressRole:
        return cell.progress;
    case Qt::CheckStateRole:
        if (column.dataType == LynxGrid::CheckBox)
            return cell.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool LynxGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns.size())
        return false;
    LynxGridRow &row = rows[index.row()];
    while (row.cells.size() <= index.column())
        row.cells.append(LynxGridCell());
    LynxGridCell &cell = row.cells[index.column()];
    if (role == Qt::CheckStateRole) {
        cell.checked = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole) {
        cell.text = value.toString();
        Q_EMIT textChanged(index.row());
    } else {
        return false;
    }
    changed(index.row(), index.column());
    return true;
}

QVariant LynxGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns.size())
        return columns.at(section).caption;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags LynxGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const bool editable = allowEdit && !rows.at(index.row()).locked;
    const int type = columns.at(index.column()).dataType;
    if (editable && (type == LynxGrid::Text || type == LynxGrid::Number))
        flags |= Qt::ItemIsEditable;
    if (editable && type == LynxGrid::CheckBox)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void LynxGridModel::addColumn(const LynxGridColumn &column)
{
    const int at = int(columns.size());
    beginInsertColumns({}, at, at);
    columns.append(column);
    endInsertColumns();
}

int LynxGridModel::addRow(const QStringList &texts)
{
    const int at = int(rows.size());
    beginInsertRows({}, at, at);
    sortStale = true;
    LynxGridRow row;
    for (int c = 0; c < columns.size(); ++c) {
        LynxGridCell cell;
        cell.text = texts.value(c);
        const int type = columns.at(c).dataType;
        if (type == LynxGrid::CheckBox) {
            const QString t = cell.text.trimmed().toLower();
            cell.checked = t == "true"_L1 || t == "1"_L1 || t == "-1"_L1;
        } else if (type == LynxGrid::ProgressBar) {
            cell.progress = qBound(0, cell.text.toInt(), 100);
        }
        row.cells.append(cell);
    }
    rows.append(row);
    endInsertRows();
    return at;
}

void LynxGridModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    rows.removeAt(row);
    endRemoveRows();
}

void LynxGridModel::clearRows()
{
    beginResetModel();
    rows.clear();
    endResetModel();
}

void LynxGridModel::changed(int row, int col)
{
    sortStale = true;
    if (held) {
        noteChange(row, col, col);
        return;
    }
    const QModelIndex at = index(row, col);
    Q_EMIT dataChanged(at, at);
}

void LynxGridModel::rowChanged(int row)
{
    sortStale = true;
    const int lastColumn = qMax(0, int(columns.size()) - 1);
    if (held) {
        noteChange(row, 0, lastColumn);
        return;
    }
    Q_EMIT dataChanged(index(row, 0), index(row, lastColumn));
}

void LynxGridModel::noteChange(int row, int firstColumn, int lastColumn)
{
    QBitArray &columnsChanged = heldChanges[row];
    if (columnsChanged.size() <= lastColumn)
        columnsChanged.resize(qMax(lastColumn + 1, int(columns.size())));
    columnsChanged.fill(true, firstColumn, lastColumn + 1);
}

void LynxGridModel::release()
{
    held = false;
    const QHash<int, QBitArray> changes = std::exchange(heldChanges, {});
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        // A row removed meanwhile was taken out of the view already, as was a column.
        const int row = change.key();
        if (row >= rows.size())
            continue;
        const QBitArray &changed = change.value();
        const int end = qMin(int(changed.size()), int(columns.size()));
        for (int first = 0; first < end; ++first) {
            if (!changed.testBit(first))
                continue;
            int last = first;
            while (last + 1 < end && changed.testBit(last + 1))
                ++last;
            Q_EMIT dataChanged(index(row, first), index(row, last));
            first = last;
        }
    }
}

bool LynxGridRows::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *grid = static_cast<const LynxGridModel *>(sourceModel());
    return sourceRow < grid->rows.size() && grid->rows.at(sourceRow).visible;
}

// ---- Drawing and editing of typed cells ----

size_t qHash(const LynxGridCellLook &look, size_t seed)
{
    return qHashMulti(seed, look.text, look.width, look.height, look.type, look.value, look.state, look.back);
}

QRect LynxGridDelegate::inside(const QRect &cell)
{
    return cell.adjusted(0, 0, -GridLine, -GridLine);
}

void LynxGridDelegate::drawGridLines(QPainter *painter, const QRect &cell, const QStyleOptionViewItem &option)
{
    // The colour and places of the lines QTableView draws: the last column and row of pixels of
    // each cell. Filled as rectangles, which costs a fraction of drawing them as lines.
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QColor color = QColor::fromRgba(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
    painter->fillRect(QRect(cell.right() + 1 - GridLine, cell.top(), GridLine, cell.height()), color);
    painter->fillRect(QRect(cell.left(), cell.bottom() + 1 - GridLine, cell.width() - GridLine, GridLine), color);
}

void LynxGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    look.rect = inside(option.rect);
    const int type = index.data(LynxGridModel::DataTypeRole).toInt();
    int value = 0;
    if (type == LynxGrid::ProgressBar)
        value = index.data(LynxGridModel::ProgressRole).toInt();
    else if (type == LynxGrid::CheckBox)
        value = (look.checkState == Qt::Checked ? 1 : 0) | (index.flags() & Qt::ItemIsUserCheckable ? 2 : 0);

    // The picture is drawn on what the view fills its background with; a background that is
    // no plain colour cannot be, and such cells are drawn every time.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const QBrush ground = view ? view->viewport()->palette().brush(view->viewport()->backgroundRole()) : QBrush();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    if (ground.style() != Qt::SolidPattern || !ground.isOpaque() || look.rect.isEmpty()) {
        drawCell(painter, look, type, value);
        drawGridLines(painter, option.rect, option);
        return;
    }
    const LynxGridCellLook key{look.text, look.rect.width(), look.rect.height(), ratio, type, value,
                               int(look.state), int(look.features), int(look.displayAlignment),
                               int(look.viewItemPosition), look.backgroundBrush.color().rgba(),
                               int(look.backgroundBrush.style()), ground.color().rgba(), look.palette.cacheKey()};
    if (const QPixmap *known = m_pictures.object(key)) {
        painter->drawPixmap(option.rect.topLeft(), *known);
        return;
    }
    // The picture holds the cell's grid lines too.
    auto *picture = new QPixmap(option.rect.size() * ratio);
    picture->setDevicePixelRatio(ratio);
    picture->fill(ground.color());
    {
        QPainter onPicture(picture);
        onPicture.setFont(painter->font());
        onPicture.setPen(painter->pen());
        onPicture.setBrush(painter->brush());
        onPicture.setRenderHints(painter->renderHints());
        onPicture.setLayoutDirection(painter->layoutDirection());
        look.rect.moveTopLeft(QPoint(0, 0));
        drawCell(&onPicture, look, type, value);
        drawGridLines(&onPicture, QRect(QPoint(0, 0), option.rect.size()), option);
    }
    painter->drawPixmap(option.rect.topLeft(), *picture);
    // The cost is the picture's size in kilobytes.
    m_pictures.insert(key, picture, qMax(1, int(picture->width() * picture->height() * 4 / 1024)));
}

void LynxGridDelegate::drawCell(QPainter *painter, QStyleOptionViewItem &look, int type, int value) const
{
    const QWidget *widget = look.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (type != LynxGrid::CheckBox && type != LynxGrid::ProgressBar && type != LynxGrid::Button) {
        style->drawControl(QStyle::CE_ItemViewItem, &look, painter, widget);
        return;
    }
    // The cell's background and selection first, then the typed content centred.
    const QString text = look.text;
    look.text.clear();
    look.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &look, painter, widget);
    const QRect area = look.rect.adjusted(2, 2, -2, -2);
    if (type == LynxGrid::CheckBox) {
        QStyleOptionButton check;
        check.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &check, widget);
        check.rect.moveCenter(look.rect.center());
        check.state = QStyle::State_Enabled | (value & 1 ? QStyle::State_On : QStyle::State_Off);
        if (!(value & 2))
            check.state |= QStyle::State_ReadOnly;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);
    } else if (type == LynxGrid::ProgressBar) {
        QStyleOptionProgressBar bar;
        bar.rect = area;
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = value;
        bar.text = u"%1%"_s.arg(value);
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
    } else {
        QStyleOptionButton button;
        button.rect = area;
        button.text = text;
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
}

QSize LynxGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // What the cell's content needs, and its grid lines.
    QStyleOptionViewItem content = option;
    content.rect = inside(option.rect);
    return QStyledItemDelegate::sizeHint(content, index) + QSize(GridLine, GridLine);
}

void LynxGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QStyleOptionViewItem content = option;
    content.rect = inside(option.rect);
    QStyledItemDelegate::updateEditorGeometry(editor, content, index);
}

QWidget *LynxGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (index.data(LynxGridModel::DataTypeRole).toInt() == LynxGrid::Number) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            static const QRegularExpression allowed(u"[0-9.,-]*"_s);
            edit->setValidator(new QRegularExpressionValidator(allowed, edit));
        }
    }
    return editor;
}

bool LynxGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // A check box anywhere in its cell is ticked by a click, as the box is drawn centred.
    if (index.data(LynxGridModel::DataTypeRole).toInt() == LynxGrid::CheckBox) {
        if (event->type() == QEvent::MouseButtonRelease && (index.flags() & Qt::ItemIsUserCheckable)) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
                const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            }
        }
        return event->type() == QEvent::MouseButtonDblClick;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- Column headers ----

LynxGridHeader::LynxGridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    connect(this, &QHeaderView::sortIndicatorChanged, this, &LynxGridHeader::forgetSize);
    connect(this, &QHeaderView::sectionCountChanged, this, &LynxGridHeader::forgetSize);
}

void LynxGridHeader::setModel(QAbstractItemModel *model)
{
    QHeaderView::setModel(model);
    forgetSize();
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this, &LynxGridHeader::forgetSize);
}

QSize LynxGridHeader::sizeHint() const
{
    if (!m_size.isValid())
        m_size = QHeaderView::sizeHint();
    return m_size;
}

bool LynxGridHeader::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        forgetSize();
        break;
    default:
        break;
    }
    return QHeaderView::event(event);
}

// ---- View ----

LynxGridView::LynxGridView(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new LynxGridDelegate(this))
{
    setHorizontalHeader(new LynxGridHeader(this));
    installAccessibility();
}

// Whether the text surely takes one line of a cell of that width: printable ASCII (drawn in the
// view's own font, without fallback fonts that could make a line higher) whose advance leaves
// room for the cell's text margins and more.
static bool takesOneLine(const QString &text, int cellWidth, const QFontMetrics &metrics, int textMargin)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    constexpr int Spare = 2;
    return metrics.horizontalAdvance(text) + 2 * textMargin + Spare <= cellWidth;
}

int LynxGridView::cellHeightHint(const QModelIndex &shown, QStyleOptionViewItem &option)
{
    const int column = shown.column();
    if (m_heightsByText.size() <= column) {
        m_heightsByText.resize(column + 1);
        m_oneLineHeights.resize(column + 1, -1);
    }
    QHash<QString, int> &known = m_heightsByText[column];
    const QString text = shown.data(Qt::DisplayRole).toString();
    const auto found = known.constFind(text);
    if (found != known.cend())
        return *found;
    // What QTableView gives the delegate when it measures a wrapped cell: the column's width
    // (the delegate leaves out the grid line).
    option.rect = QRect(0, 0, columnWidth(column), qMax(1, rowHeight(shown.row())));
    // Every text that surely takes one line is as high as the first of them measured: sizes,
    // speeds and times give a column a new text on nearly every report, and laying each out
    // costs far more than its advance.
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    const bool oneLine = takesOneLine(text, LynxGridDelegate::inside(option.rect).width(), QFontMetrics(option.font),
                                      textMargin);
    int height = oneLine ? m_oneLineHeights.at(column) : -1;
    if (height < 0) {
        height = itemDelegateForIndex(shown)->sizeHint(option, shown).height();
        if (oneLine)
            m_oneLineHeights[column] = height;
    }
    // Sizes and speeds give a column many texts over a long session.
    if (known.size() >= 4096)
        known.clear();
    known.insert(text, height);
    return height;
}

int LynxGridView::rowHeightHint(int shownRow)
{
    QAbstractItemModel *shownModel = model();
    if (!shownModel || shownRow < 0 || shownRow >= shownModel->rowCount())
        return -1;
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int hint = 0;
    for (int column = 0; column < shownModel->columnCount(); ++column) {
        if (!isColumnHidden(column))
            hint = qMax(hint, cellHeightHint(shownModel->index(shownRow, column), option));
    }
    // A row is never lower than the row header would make it, shown or not; every row header
    // holds a number of the same height.
    if (m_headerHeight < 0)
        m_headerHeight = verticalHeader()->sectionSizeHint(shownRow);
    return qMax(hint, m_headerHeight);
}

void LynxGridView::forgetHeights(int column)
{
    if (column >= 0 && column < m_heightsByText.size()) {
        m_heightsByText[column].clear();
        m_oneLineHeights[column] = -1;
    }
}

void LynxGridView::forgetAllHeights()
{
    m_heightsByText.clear();
    m_oneLineHeights.clear();
    m_headerHeight = -1;
}

void LynxGridView::pressCell(const QModelIndex &shown)
{
    QMetaObject::invokeMethod(this, [this, cell = QPersistentModelIndex(shown)] {
        if (cell.isValid())
            Q_EMIT clicked(cell);
    }, Qt::QueuedConnection);
}

void LynxGridView::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        forgetAllHeights();
        m_delegate->forgetPictures();
        Q_EMIT allHeightsForgotten();
        break;
    case QEvent::PaletteChange:
        m_delegate->forgetPictures();
        break;
    default:
        break;
    }
    QTableView::changeEvent(event);
}

// ---- Grid ----

LynxGrid::LynxGrid(QWidget *parent)
    : QWidget(parent)
    , m_model(new LynxGridModel(this))
    , m_rows(new LynxGridRows(this))
    , m_view(new LynxGridView(this))
{
    m_rows->setSourceModel(m_model);
    m_rows->setSortRole(LynxGridModel::SortRole);
    m_rows->setDynamicSortFilter(false);
    m_view->setModel(m_rows);
    m_view->setItemDelegate(m_view->delegate());
    m_view->setWordWrap(true);
    // The delegate draws the grid lines with each cell, into the cell's kept picture:
    // QTableView draws them anew over every repainted area, as lines, which cost as much as
    // drawing the cells themselves from their pictures.
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A selected row spans every column: highlighting the headers of the selected cells would
    // show every header in bold while any row is selected, and the header would repaint all
    // its sections each time the selected row changes. It gets a selection of its own, which
    // never changes; selecting and sorting by a header's click still work on the view's.
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSelectionModel(new QItemSelectionModel(m_rows, m_view->horizontalHeader()));
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->horizontalHeader()->setSortIndicatorClearable(true);
    m_view->setSortingEnabled(true);
    // Not ResizeToContents: that measures every row again after each change of any cell.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->verticalHeader()->hide();
    // Only a new text can change a row's height; colours, ticks, progress and locks cannot.
    connect(m_model, &LynxGridModel::textChanged, this, [this](int row) { fitRowsLater(row, row); });
    // Rows removed renumber the view's rows, as do sorting and filtering: every shown row gets
    // its height again, from the heights already measured. Rows shown anew get theirs; the
    // rows around them keep their heights.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LynxGrid::fitAllRowsLater);
    connect(m_model, &QAbstractItemModel::modelReset, this, &LynxGrid::fitAllRowsLater);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, &LynxGrid::fitAllRowsLater);
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int shownRow = first; shownRow <= last; ++shownRow) {
            const int row = m_rows->mapToSource(m_rows->index(shownRow, 0)).row();
            fitRowsLater(row, row);
        }
    });
    connect(m_view, &LynxGridView::allHeightsForgotten, this, &LynxGrid::fitAllRowsLater);
    // A column's new width rewraps its texts.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        m_view->forgetHeights(column);
        fitAllRowsLater();
    });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    connect(m_view, &QTableView::clicked, this, &LynxGrid::onPressed);
}

LynxGrid::~LynxGrid() = default;

void LynxGrid::AddColumn(const QString &caption, float width, int alignment, int dataType)
{
    m_model->addColumn({caption, alignment, dataType});
    m_view->setColumnWidth(int(m_model->columns.size()) - 1, Twips::toPixels(width));
}

int LynxGrid::Cols() const
{
    return int(m_model->columns.size());
}

int LynxGrid::AddItem(const QString &cellTexts)
{
    const int row = m_model->addRow(cellTexts.split(u'\t'));
    // The user's sort order also holds for rows added later.
    const int sorted = m_view->horizontalHeader()->sortIndicatorSection();
    if (m_redraw && sorted >= 0)
        m_rows->sort(sorted, m_view->horizontalHeader()->sortIndicatorOrder());
    return row;
}

void LynxGrid::RemoveRow(int row)
{
    if (row >= 0 && row < Rows())
        m_model->removeRowAt(row);
}

int LynxGrid::Rows() const
{
    return int(m_model->rows.size());
}

void LynxGrid::Clear()
{
    m_model->clearRows();
}

void LynxGrid::setRowVisible(int row, bool visible)
{
    // Filtering the rows again resets the view's layout: only a real change does it.
    if (row < 0 || row >= Rows() || m_model->rows.at(row).visible == visible)
        return;
    m_model->rows[row].visible = visible;
    m_rows->rowVisibilityChanged();
}

bool LynxGrid::RowVisible(int row) const
{
    return row >= 0 && row < Rows() && m_model->rows.at(row).visible;
}

void LynxGrid::setRowLocked(int row, bool locked)
{
    if (row < 0 || row >= Rows())
        return;
    // Writing what a row or cell already holds changes nothing and costs the view no update.
    if (m_model->rows.at(row).locked == locked)
        return;
    m_model->rows[row].locked = locked;
    m_model->rowChanged(row);
}

bool LynxGrid::RowLocked(int row) const
{
    return row >= 0 && row < Rows() && m_model->rows.at(row).locked;
}

void LynxGrid::RowColSet(int row, int col)
{
    if (row < 0 || row >= Rows())
        return;
    const int column = col >= 0 && col < Cols() ? col : qMax(0, m_view->currentIndex().column());
    const QModelIndex at = m_rows->mapFromSource(m_model->index(row, column));
    if (!at.isValid())
        return;
    m_view->setCurrentIndex(at);
    m_view->scrollTo(at);
}

int LynxGrid::Row() const
{
    const QModelIndex at = m_rows->mapToSource(m_view->currentIndex());
    return at.isValid() ? at.row() : -1;
}

QString LynxGrid::CellText(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return {};
    return m_model->rows.at(row).cells.value(col).text;
}

void LynxGrid::setCellText(int row, int col, const QString &text)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return;
    QString &cellText = m_model->rows[row].cells[col].text;
    if (cellText == text)
        return;
    cellText = text;
    Q_EMIT m_model->textChanged(row);
    m_model->changed(row, col);
}

QVariant LynxGrid::CellValue(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return {};
    const LynxGridCell &cell = m_model->rows.at(row).cells.at(col);
    switch (m_model->columns.at(col).dataType) {
    case CheckBox: return cell.checked;
    case ProgressBar: return cell.progress;
    case Number: {
        bool ok = false;
        const double value = QString(cell.text).trimmed().replace(u',', u'.').toDouble(&ok);
        if (!ok)
            return {};
        if (value == std::floor(value) && std::abs(value) <= std::numeric_limits<int>::max())
            return int(value);
        return value;
    }
    default: return cell.text;
    }
}

bool LynxGrid::CellChecked(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols() || m_model->columns.at(col).dataType != CheckBox)
        return false;
    return m_model->rows.at(row).cells.at(col).checked;
}

void LynxGrid::setCellValue(int row, int col, const QVariant &value)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return;
    LynxGridCell &cell = m_model->rows[row].cells[col];
    const LynxGridCell before = cell;
    switch (m_model->columns.at(col).dataType) {
    case CheckBox: cell.checked = value.toBool(); break;
    case ProgressBar: cell.progress = qBound(0, value.toInt(), 100); break;
    default: cell.text = value.toString(); break;
    }
    if (cell.checked == before.checked && cell.progress == before.progress && cell.text == before.text)
        return;
    if (cell.text != before.text)
        Q_EMIT m_model->textChanged(row);
    m_model->changed(row, col);
}

void LynxGrid::setCellProgressValue(int row, int col, int percent)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return;
    int &progress = m_model->rows[row].cells[col].progress;
    if (progress == qBound(0, percent, 100))
        return;
    progress = qBound(0, percent, 100);
    m_model->changed(row, col);
}

void LynxGrid::setCellBackColor(int row, int col, quint32 color)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return;
    std::optional<QColor> &back = m_model->rows[row].cells[col].back;
    const QColor wanted = InterfaceColor::toQColor(color);
    if (back == wanted)
        return;
    back = wanted;
    m_model->changed(row, col);
}

QColor LynxGrid::cellBackColor(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return {};
    return m_model->rows.at(row).cells.at(col).back.value_or(QColor());
}

void LynxGrid::setAllowEdit(bool allow)
{
    // Every cell's flags follow: only a real change costs the view an update of every cell.
    if (m_model->allowEdit == allow)
        return;
    m_model->allowEdit = allow;
    if (Rows() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0, 0), m_model->index(Rows() - 1, qMax(0, Cols() - 1)));
}

bool LynxGrid::AllowEdit() const
{
    return m_model->allowEdit;
}

void LynxGrid::setRedraw(bool redraw)
{
    // The view's own updates stay on: switching them off and on again repaints the whole
    // grid, header and scroll bars included, however few cells changed. While suspended the
    // view is not told of changed cells, so it asks for no repaint; resuming tells it which
    // cells changed, and it repaints those.
    m_redraw = redraw;
    if (!redraw) {
        m_model->hold();
        return;
    }
    m_model->release();
    // Sorting again lays the view out anew: only when something changed since the last time.
    const int sorted = m_view->horizontalHeader()->sortIndicatorSection();
    if (sorted >= 0 && m_model->sortStale) {
        m_rows->sort(sorted, m_view->horizontalHeader()->sortIndicatorOrder());
        m_model->sortStale = false;
    }
}

void LynxGrid::Refresh()
{
    m_view->viewport()->repaint();
}

void LynxGrid::fitRowsLater(int firstRow, int lastRow)
{
    for (int row = qMax(0, firstRow); row <= lastRow; ++row)
        m_rowsToFit.insert(row);
    if (!m_fitScheduled) {
        m_fitScheduled = true;
        QMetaObject::invokeMethod(this, &LynxGrid::fitRowHeights, Qt::QueuedConnection);
    }
}

void LynxGrid::fitAllRowsLater()
{
    m_fitAllRows = true;
    fitRowsLater(0, -1);
}

void LynxGrid::fitRowHeights()
{
    m_fitScheduled = false;
    const QSet<int> rows = std::exchange(m_rowsToFit, {});
    QHeaderView *rowHeader = m_view->verticalHeader();
    // A row already at its height is not resized: that would repaint it for nothing.
    const auto fit = [&](int shownRow) {
        const int wanted = m_view->rowHeightHint(shownRow);
        if (wanted > 0 && rowHeader->sectionSize(shownRow) != wanted)
            rowHeader->resizeSection(shownRow, wanted);
    };
    if (std::exchange(m_fitAllRows, false)) {
        for (int shownRow = 0; shownRow < m_rows->rowCount(); ++shownRow)
            fit(shownRow);
        return;
    }
    for (int row : rows) {
        const QModelIndex shown = m_rows->mapFromSource(m_model->index(row, 0));
        if (shown.isValid())
            fit(shown.row());
    }
}

void LynxGrid::onPressed(const QModelIndex &proxyIndex)
{
    const QModelIndex at = m_rows->mapToSource(proxyIndex);
    if (!at.isValid())
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const int shift = (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
                      | (modifiers & Qt::AltModifier ? 4 : 0);
    Q_EMIT CellClick(at.row(), at.column(), shift);
    if (m_model->columns.at(at.column()).dataType == Button)
        Q_EMIT CellButtonClick(at.row(), at.column());
}

QTableView *LynxGrid::view() const
{
    return m_view;
}
