#include "combo_box_ex.h"

#include "image_list.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {

enum Role {
    IconIndexRole = Qt::UserRole + 1,
    IconIndexSelectedRole,
    ItemDataRole,
    IndentRole,
};

// Draws an item of the drop-down list with its image (the selected image on the highlighted
// row) after its indent; an item without an image keeps the image's room so texts align.
class ItemDelegate : public QStyledItemDelegate
{
public:
    ItemDelegate(ucComboBoxEx *combo, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_combo(combo)
    {
    }

    std::function<QPixmap(int)> image;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool highlighted = option->state & QStyle::State_Selected;
        const int icon = index.data(highlighted ? IconIndexSelectedRole : IconIndexRole).toInt();
        const QPixmap pixmap = image ? image(icon) : QPixmap();
        const QSize size = m_combo->iconSize();
        QPixmap cell(size.width() * (1 + index.data(IndentRole).toInt()), size.height());
        cell.fill(Qt::transparent);
        if (!pixmap.isNull()) {
            QPainter painter(&cell);
            painter.drawPixmap(cell.width() - size.width(), (size.height() - pixmap.height()) / 2, pixmap);
        }
        option->icon = QIcon(cell);
        option->decorationSize = cell.size();
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    ucComboBoxEx *m_combo;
};

// An item of the list holding its image indexes, data and indent itself: a list of a hundred
// languages is filled without the item searching its values for each of them.
class ComboItem : public QStandardItem
{
public:
    ComboItem(const QString &text, int iconIndex, int iconIndexSelected, int itemData, int indent)
        : QStandardItem(text)
        , m_values{iconIndex, iconIndexSelected, itemData, indent}
    {
    }

    int type() const override { return UserType + 1; }
    QStandardItem *clone() const override { return new ComboItem(*this); }

    QVariant data(int role) const override
    {
        const int at = slot(role);
        return at < 0 ? QStandardItem::data(role) : QVariant(m_values[at]);
    }

    void multiData(QModelRoleDataSpan roleDataSpan) const override
    {
        QStandardItem::multiData(roleDataSpan);
        for (QModelRoleData &roleData : roleDataSpan) {
            if (const int at = slot(roleData.role()); at >= 0)
                roleData.setData(m_values[at]);
        }
    }

    void setData(const QVariant &value, int role) override
    {
        const int at = slot(role);
        if (at < 0) {
            QStandardItem::setData(value, role);
            return;
        }
        if (m_values[at] == value.toInt())
            return;
        m_values[at] = value.toInt();
        emitDataChanged();
    }

private:
    // Where a role this item holds itself is kept; -1 for the other roles.
    static int slot(int role) { return role >= IconIndexRole && role <= IndentRole ? role - IconIndexRole : -1; }

    int m_values[4]; // by role, from IconIndexRole
};

} // namespace

ucComboBoxEx::ucComboBoxEx(QWidget *parent)
    : QComboBox(parent)
{
    setIconSize(QSize(16, 11));
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    auto *delegate = new ItemDelegate(this, this);
    delegate->image = [this](int index) { return m_images ? m_images->image(index) : QPixmap(); };
    setItemDelegate(delegate);
    connect(this, &QComboBox::activated, this, &ucComboBoxEx::onActivated);
}

ucComboBoxEx::~ucComboBoxEx() = default;

bool ucComboBoxEx::AddItem(const QString &text, int indexInsertBefore, int iconIndex, int iconIndexSelected,
                           int itemData, int indent)
{
    const int at = indexInsertBefore < 0 || indexInsertBefore > count() ? count() : indexInsertBefore;
    const int before = count();
    const int selectedIcon = iconIndexSelected < 0 ? iconIndex : iconIndexSelected;
    // The item enters the list with all its values: a list of a hundred languages is filled
    // with one change of the list per item instead of six.
    auto *item = new ComboItem(text, iconIndex, selectedIcon, itemData, qMax(0, indent));
    if (m_images)
        item->setIcon(m_images->icon(selectedIcon));
    if (auto *items = qobject_cast<QStandardItemModel *>(model())) {
        items->insertRow(at, item);
    } else {
        insertItem(at, item->icon(), text);
        if (count() == before + 1) {
            for (const int role : {int(IconIndexRole), int(IconIndexSelectedRole), int(ItemDataRole), int(IndentRole)})
                setItemData(at, item->data(role), role);
        }
        delete item;
    }
    return count() == before + 1;
}

void ucComboBoxEx::Clear()
{
    clear();
}

void ucComboBoxEx::setListIndex(int index)
{
    setCurrentIndex(index >= -1 && index < count() ? index : -1);
}

void ucComboBoxEx::setText(const QString &text)
{
    if (isEditable()) {
        setEditText(text);
        return;
    }
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
}

int ucComboBoxEx::ItemData(int index) const
{
    return itemData(index, ItemDataRole).toInt();
}

int ucComboBoxEx::ItemIconIndex(int index) const
{
    const QVariant value = itemData(index, IconIndexRole);
    return value.isValid() ? value.toInt() : -1;
}

int ucComboBoxEx::ItemIconIndexSelected(int index) const
{
    const QVariant value = itemData(index, IconIndexSelectedRole);
    return value.isValid() ? value.toInt() : -1;
}

int ucComboBoxEx::ItemIndent(int index) const
{
    return itemData(index, IndentRole).toInt();
}

void ucComboBoxEx::setImageList(int himl)
{
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = cImageList::fromHandle(himl);
    if (m_images)
        connect(m_images, &cImageList::destroyedList, this, [this] {
            m_images = nullptr;
            refreshImages();
        });
    refreshImages();
}

int ucComboBoxEx::ImageList() const
{
    return m_images ? m_images->himl() : 0;
}

void ucComboBoxEx::refreshImages()
{
    // The closed box shows the selected image of the current item through the item's icon.
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, m_images ? m_images->icon(ItemIconIndexSelected(i)) : QIcon());
    if (view())
        view()->viewport()->update();
}

void ucComboBoxEx::onActivated(int)
{
    if (m_editedSinceClick)
        Q_EMIT EditChange();
    m_editedSinceClick = false;
    Q_EMIT ListIndexChange();
    Q_EMIT Click();
}

void ucComboBoxEx::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    // What the user types stays as typed: completing "5" to "50" would change the value.
    setCompleter(nullptr);
    QLineEdit *edit = lineEdit();
    if (!edit)
        return;
    connect(edit, &QLineEdit::textEdited, this, [this] { m_editedSinceClick = true; });
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        if (!m_editedSinceClick)
            return;
        m_editedSinceClick = false;
        Q_EMIT EditChange();
        Q_EMIT Click();
    });
}
