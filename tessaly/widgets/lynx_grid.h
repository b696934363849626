#pragma once

#include <QColor>
#include <QSet>
#include <QVariant>
#include <QWidget>

class QTableView;
class LynxGridModel;
class LynxGridRows;
class LynxGridView;

// A data grid with typed columns: text, number, check box, progress bar and button cells.
// Rows are numbered from 0 in the order they were added and keep their numbers whatever the
// user does: sorting by a column header and hiding rows change only what is shown.
// Columns resize by dragging their header's edge; cells wrap their text.
//
// Events: CellClick(row, col, shift) for every click on a cell (shift: 1 Shift, 2 Ctrl,
// 4 Alt, added up) and, for a button cell, CellButtonClick(row, col) after it.
class LynxGrid : public QWidget
{
    Q_OBJECT

public:
    enum ColumnAlignment { AlignLeft = 4, AlignCenter = 5, AlignRight = 6 };
    enum DataType { Text = 0, Number = 1, CheckBox = 3, ProgressBar = 4, Button = 6 };

    explicit LynxGrid(QWidget *parent = nullptr);
    ~LynxGrid() override;

    // Appends a column; width in twips (see twips.h). A number column takes only
    // "1234567890.-," when typed into; a check-box cell's value is a boolean; a progress-bar
    // cell's value is 0 to 100; a button cell shows its text as the button's caption.
    void AddColumn(const QString &caption, float width, int alignment = AlignLeft, int dataType = Text);
    int Cols() const;

    // Appends a row whose cells are the TAB-separated texts, first column first (missing
    // cells stay empty). Returns the new row's number.
    int AddItem(const QString &cellTexts);
    // Deletes the row; later rows move up by one.
    void RemoveRow(int row);
    int Rows() const;
    void Clear();

    void setRowVisible(int row, bool visible);
    bool RowVisible(int row) const;
    // A locked row's cells cannot be edited (nor ticked) by the user.
    void setRowLocked(int row, bool locked);
    bool RowLocked(int row) const;
    // Makes the row (and the column, when given) current and scrolls it into view.
    void RowColSet(int row, int col = -1);
    int Row() const;

    QString CellText(int row, int col) const;
    void setCellText(int row, int col, const QString &text);
    // A check-box cell: a boolean; a number cell: the number shown (int when whole, else
    // double; invalid when the text is no number); a progress-bar cell: its percentage;
    // otherwise the text.
    QVariant CellValue(int row, int col) const;
    // Whether a check-box cell is ticked (false for any other cell): CellValue without the
    // variant, for callers that read ticks on every report of a running download.
    bool CellChecked(int row, int col) const;
    void setCellValue(int row, int col, const QVariant &value);
    void setCellProgressValue(int row, int col, int percent);
    // Background of one cell: an interface colour value (see interface_color.h).
    void setCellBackColor(int row, int col, quint32 color);
    QColor cellBackColor(int row, int col) const;

    // Whether the user may edit cells (text and number cells by typing, check boxes by
    // ticking); locked rows never.
    void setAllowEdit(bool allow);
    bool AllowEdit() const;
    // False suspends the repainting of changed cells while many cells change; true resumes it
    // and repaints the cells that changed meanwhile (and only those).
    void setRedraw(bool redraw);
    bool Redraw() const { return m_redraw; }
    void Refresh();

    // The grid view inside (for tests, accessibility and styling).
    QTableView *view() const;

Q_SIGNALS:
    void CellClick(int row, int col, int shift);
    void CellButtonClick(int row, int col);

private:
    void onPressed(const QModelIndex &proxyIndex);
    // Row heights follow the wrapped texts of the rows' cells. Rows whose texts changed get
    // their heights again once, when the event loop next turns, however many cells changed;
    // only texts the view has not measured before in their column are laid out.
    void fitRowsLater(int firstRow, int lastRow);
    void fitAllRowsLater();
    void fitRowHeights();

    LynxGridModel *m_model;
    LynxGridRows *m_rows;
    LynxGridView *m_view;
    bool m_redraw = true;
    QSet<int> m_rowsToFit;
    bool m_fitAllRows = false;
    bool m_fitScheduled = false;
};
