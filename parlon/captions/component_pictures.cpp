// SPDX-License-Identifier: MIT
#include "component_pictures.h"

#include <QHash>
#include <QImageReader>
#include <QList>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace Parlon::ComponentPictures {

namespace {

// Decoded once; the images are shared, never changed.
struct DecodedPictures
{
    QMutex lock;
    QHash<int, QImage> images;
    bool complete = false; // every picture is among them
};

DecodedPictures &decodedPictures()
{
    static DecodedPictures pictures;
    return pictures;
}

QImage decode(int id)
{
    // The resources are PNG pictures: read as such, without asking every picture decoder
    // of the system whether it knows the file first.
    QImageReader reader(u":/parlon/pictures/%1.png"_s.arg(id), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

QImage picture(int id)
{
    DecodedPictures &pictures = decodedPictures();
    {
        const QMutexLocker locked(&pictures.lock);
        if (const auto it = pictures.images.constFind(id); it != pictures.images.constEnd())
            return *it;
    }
    // Decoded without the lock: a picture decoded twice at the same time is the same picture.
    const QImage image = decode(id);
    const QMutexLocker locked(&pictures.lock);
    return *pictures.images.insert(id, image);
}

std::future<void> decodeAllInBackground()
{
    {
        DecodedPictures &pictures = decodedPictures();
        const QMutexLocker locked(&pictures.lock);
        if (pictures.complete)
            return {};
    }
    return std::async(std::launch::async, [] {
        QList<int> ids{CheckMark, AutoDetectEmblem, Toolbox};
        for (int id = FirstFlag; id <= LastFlag; ++id)
            ids << id;
        for (const int id : std::as_const(ids))
            picture(id);
        DecodedPictures &pictures = decodedPictures();
        const QMutexLocker locked(&pictures.lock);
        pictures.complete = true;
    });
}

} // namespace Parlon::ComponentPictures
