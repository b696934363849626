// SPDX-License-Identifier: MIT
#include "component_pictures.h"

#include <QHash>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace Parlon::ComponentPictures {

QImage picture(int id)
{
    // Decoded once; the images are shared, never changed.
    static QHash<int, QImage> decoded;
    if (const auto it = decoded.constFind(id); it != decoded.constEnd())
        return *it;
    // The resources are PNG pictures: read as such, without asking every picture decoder
    // of the system whether it knows the file first.
    QImageReader reader(u":/parlon/pictures/%1.png"_s.arg(id), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_RGB32);
    decoded.insert(id, image);
    return image;
}

} // namespace Parlon::ComponentPictures
