// The grid on the accessibility bus. The toolkit reads a grid's cells as plain table cells
// whose one action selects them: a screen reader cannot tell a Stop button from a text, nor
// press it. Here button cells are buttons with a press action that does what a click does,
// check-box cells can be ticked, and every other cell reads as the toolkit reads it. The
// children are numbered as the toolkit's own table numbers them (a corner, the column headers,
// then per row its row header and its cells), which the view's selection and focus events
// rely on.

#include "lynx_grid.h"
#include "lynx_grid_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>

using namespace Qt::StringLiterals;

namespace {

// A part of the grid's view that has no children and no object of its own: a header section
// or a cell.
class GridPartAccessible : public QAccessibleInterface
{
public:
    explicit GridPartAccessible(LynxGridView *view)
        : m_view(view)
    {
    }

    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    QPointer<LynxGridView> m_view;
};

// The corner, a column header or a row header.
class HeaderAccessible : public GridPartAccessible
{
public:
    HeaderAccessible(LynxGridView *view, Qt::Orientation orientation, int section)
        : GridPartAccessible(view), m_orientation(orientation), m_section(section)
    {
    }

    bool isValid() const override { return !m_view.isNull(); }

    QAccessible::Role role() const override
    {
        if (m_section < 0)
            return QAccessible::Pane;
        return m_orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || m_section < 0 || !m_view || !m_view->model())
            return {};
        return m_view->model()->headerData(m_section, m_orientation).toString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QHeaderView *header = this->header();
        if (!header || header->isHidden() || m_section < 0 || header->isSectionHidden(m_section))
            state.invisible = true;
        return state;
    }

    QRect rect() const override
    {
        const QHeaderView *header = this->header();
        if (!header || m_section < 0)
            return {};
        const QPoint origin = header->viewport()->mapToGlobal(QPoint(0, 0));
        const int position = header->sectionViewportPosition(m_section);
        const int size = header->sectionSize(m_section);
        if (m_orientation == Qt::Horizontal)
            return QRect(origin.x() + position, origin.y(), size, header->height());
        return QRect(origin.x(), origin.y() + position, header->width(), size);
    }

private:
    const QHeaderView *header() const
    {
        if (!m_view)
            return nullptr;
        return m_orientation == Qt::Horizontal ? m_view->horizontalHeader() : m_view->verticalHeader();
    }

    Qt::Orientation m_orientation;
    int m_section;
};

// A cell stands for a place in the table as shown (row and column), not for a row of the
// model: sorting and rows added or removed change which row is shown there, and the cell then
// reads that row.
class CellAccessible : public GridPartAccessible,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface
{
public:
    CellAccessible(LynxGridView *view, int row, int column)
        : GridPartAccessible(view), m_row(row), m_column(column)
    {
    }

    bool isValid() const override { return m_view && m_view->model() && index().isValid(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QAccessible::Role role() const override
    {
        return dataType() == LynxGrid::Button ? QAccessible::Button : QAccessible::Cell;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            const QString accessible = index().data(Qt::AccessibleTextRole).toString();
            return accessible.isEmpty() ? index().data(Qt::DisplayRole).toString() : accessible;
        }
        if (t == QAccessible::Description)
            return index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QRect shown = m_view->visualRect(index());
        if (!shown.intersects(m_view->viewport()->rect()))
            state.offscreen = true;
        const Qt::ItemFlags flags = index().flags();
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        state.focused = m_view->hasFocus() && m_view->currentIndex() == index();
        if (flags & Qt::ItemIsUserCheckable) {
            state.checkable = true;
        }
        if (dataType() == LynxGrid::CheckBox)
            state.checked = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (flags & Qt::ItemIsEditable)
            state.editable = true;
        else if (dataType() != LynxGrid::Button)
            state.readOnly = true;
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect shown = m_view->visualRect(index());
        shown.translate(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
        return shown;
    }

    // As a cell of its table.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        QAccessibleInterface *table = parent();
        QAccessibleInterface *header = table ? table->child(m_column + 1) : nullptr;
        return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
    }
    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(index());
    }
    QAccessibleInterface *table() const override { return parent(); }

    // What a screen reader's user can do with the cell: press a button, tick a check box the
    // user may tick, or make the cell current.
    QStringList actionNames() const override
    {
        QStringList names;
        if (dataType() == LynxGrid::Button)
            names << pressAction();
        if (index().flags() & Qt::ItemIsUserCheckable)
            names << toggleAction();
        names << setFocusAction();
        return names;
    }

    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == pressAction() && dataType() == LynxGrid::Button) {
            m_view->pressCell(index());
        } else if (name == toggleAction() && (index().flags() & Qt::ItemIsUserCheckable)) {
            const bool on = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
            m_view->model()->setData(index(), on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        } else if (name == setFocusAction()) {
            m_view->setFocus();
            m_view->setCurrentIndex(index());
        }
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QModelIndex index() const { return m_view && m_view->model() ? m_view->model()->index(m_row, m_column) : QModelIndex(); }
    int dataType() const { return index().data(LynxGridModel::DataTypeRole).toInt(); }

    int m_row;
    int m_column;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(LynxGridView *view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }

    ~GridAccessible() override { forgetChildren(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const auto known = m_children.constFind(index);
        if (known != m_children.cend())
            return QAccessible::accessibleInterface(*known);
        const int perRow = columnCount() + 1;
        const int row = index / perRow - 1;
        const int column = index % perRow - 1;
        QAccessibleInterface *made = nullptr;
        if (row < 0)
            made = new HeaderAccessible(view(), Qt::Horizontal, column);
        else if (column < 0)
            made = new HeaderAccessible(view(), Qt::Vertical, row);
        else
            made = new CellAccessible(view(), row, column);
        m_children.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto known = m_children.cbegin(); known != m_children.cend(); ++known) {
            if (QAccessible::accessibleInterface(*known) == child)
                return known.key();
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    // As a table.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return child((row + 1) * (columnCount() + 1) + column + 1);
    }
    QString columnDescription(int column) const override
    {
        return view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override
    {
        return view()->model()->headerData(row, Qt::Vertical).toString();
    }

    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : selectedIndexes())
            cells.append(cellAt(index.row(), index.column()));
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override { return selectedLines(Qt::Horizontal); }
    QList<int> selectedRows() const override { return selectedLines(Qt::Vertical); }
    // The columns (horizontal) or rows (vertical) selected whole.
    QList<int> selectedLines(Qt::Orientation orientation) const
    {
        QList<int> lines;
        QItemSelectionModel *selection = view()->selectionModel();
        if (!selection)
            return lines;
        const bool columns = orientation == Qt::Horizontal;
        const QModelIndexList whole = columns ? selection->selectedColumns() : selection->selectedRows();
        for (const QModelIndex &index : whole)
            lines.append(columns ? index.column() : index.row());
        return lines;
    }
    bool isColumnSelected(int column) const override { return selectedColumns().contains(column); }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowCount())
            return false;
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; } // rows only are selected
    bool unselectRow(int row) override
    {
        QItemSelectionModel *selection = view()->selectionModel();
        if (!selection || row < 0 || row >= rowCount())
            return false;
        selection->select(view()->model()->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }

    // Rows added, removed or reordered renumber the cells: they are made again when asked for.
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetChildren();
    }

private:
    LynxGridView *view() const { return static_cast<LynxGridView *>(object()); }

    QModelIndexList selectedIndexes() const
    {
        QItemSelectionModel *selection = view()->selectionModel();
        return selection ? selection->selectedIndexes() : QModelIndexList();
    }

    void forgetChildren()
    {
        const QHash<int, QAccessible::Id> children = std::exchange(m_children, {});
        for (QAccessible::Id id : children)
            QAccessible::deleteAccessibleInterface(id);
    }

    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface *gridInterface(const QString &className, QObject *object)
{
    if (className == "LynxGridView"_L1 && object && object->isWidgetType())
        return new GridAccessible(static_cast<LynxGridView *>(object));
    return nullptr;
}

} // namespace

void LynxGridView::installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(gridInterface);
    }
}
