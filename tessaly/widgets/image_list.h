#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>

// Owns one image list: equal-sized images cut from a strip, with a transparent colour. Other
// widgets refer to the list by its handle (himl), as the windows pass it around; the handle
// names nothing once the object is gone or has made a new list.
class cImageList : public QObject
{
    Q_OBJECT

public:
    explicit cImageList(QObject *parent = nullptr);
    ~cImageList() override;

    // Destroys the earlier list, if any, then makes a list of sizeX by sizeY images and cuts
    // the strip (images side by side from the left) into it; pixels of the transparent
    // colour (an interface colour value, see interface_color.h) become transparent. depth is
    // the bits per pixel (1 to 32); the images are kept as the display needs them. A piece
    // left over at the right that is narrower than one image is dropped. Returns true when
    // the strip was added (false for a null strip or an impossible size, leaving no list).
    bool CreateFromHandle(int depth, int sizeX, int sizeY, const QPixmap &strip, quint32 transparentColor);

    // The handle of the list, 0 when there is none.
    int himl() const { return m_handle; }
    int count() const { return int(m_images.size()); }
    QSize imageSize() const { return m_size; }
    // Image index, or a null pixmap outside the list.
    QPixmap image(int index) const;
    // Image index as an icon (one icon per image, shared by everything showing it), or a null
    // icon outside the list.
    QIcon icon(int index) const;

    // The list with this handle, or null.
    static cImageList *fromHandle(int handle);

Q_SIGNALS:
    // The list was made again or destroyed; holders of the old handle should let it go.
    void destroyedList(int handle);

private:
    void destroyList();

    int m_handle = 0;
    QSize m_size;
    QList<QPixmap> m_images;
    mutable QList<QIcon> m_icons; // made when first asked for
};
