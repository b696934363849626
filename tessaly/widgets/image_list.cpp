#include "image_list.h"

#include "interface_color.h"

#include <QBitmap>
#include <QHash>
#include <QPointer>

namespace {

QHash<int, QPointer<cImageList>> &registry()
{
    static QHash<int, QPointer<cImageList>> lists;
    return lists;
}

int nextHandle()
{
    // Handles are never reused, so a stale handle never names a newer list.
    static int last = 0x1000;
    return ++last;
}

} // namespace

cImageList::cImageList(QObject *parent)
    : QObject(parent)
{
}

cImageList::~cImageList()
{
    destroyList();
}

void cImageList::destroyList()
{
    if (!m_handle)
        return;
    const int old = m_handle;
    registry().remove(old);
    m_handle = 0;
    m_images.clear();
    m_icons.clear();
    m_size = {};
    Q_EMIT destroyedList(old);
}

bool cImageList::CreateFromHandle(int depth, int sizeX, int sizeY, const QPixmap &strip, quint32 transparentColor)
{
    destroyList();
    if (strip.isNull() || sizeX <= 0 || sizeY <= 0 || depth < 1 || depth > 32 || strip.width() < sizeX)
        return false;
    // Compared as RGB without alpha: the strip's pixels are opaque whatever their format.
    const QRgb transparent = InterfaceColor::toQColor(transparentColor).rgb() & 0x00FFFFFFu;
    const QImage source = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    const int cells = source.width() / sizeX;
    const int rows = qMin(sizeY, source.height());
    m_images.reserve(cells);
    for (int i = 0; i < cells; ++i) {
        QImage cell(sizeX, sizeY, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        for (int y = 0; y < rows; ++y) {
            const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(y)) + i * sizeX;
            QRgb *to = reinterpret_cast<QRgb *>(cell.scanLine(y));
            for (int x = 0; x < sizeX; ++x) {
                const QRgb pixel = from[x];
                to[x] = (pixel & 0x00FFFFFFu) == transparent ? qRgba(0, 0, 0, 0) : (pixel | 0xFF000000u);
            }
        }
        m_images.append(QPixmap::fromImage(std::move(cell)));
    }
    m_size = QSize(sizeX, sizeY);
    m_handle = nextHandle();
    registry().insert(m_handle, this);
    return true;
}

QPixmap cImageList::image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QPixmap();
}

QIcon cImageList::icon(int index) const
{
    if (index < 0 || index >= m_images.size())
        return {};
    if (m_icons.size() != m_images.size())
        m_icons = QList<QIcon>(m_images.size());
    QIcon &icon = m_icons[index];
    if (icon.isNull())
        icon = QIcon(m_images.at(index));
    return icon;
}

cImageList *cImageList::fromHandle(int handle)
{
    return handle ? registry().value(handle).data() : nullptr;
}
