// SPDX-License-Identifier: MIT
#pragma once

#include "../http/httpmessage.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ParlonService {

// The sample files that the download window fetches, generated on first use (never stored in
// the source tree). All are the same on every run. The large one is produced piece by piece as
// it is sent and never exists whole, in memory or on disk.
struct SampleFile
{
    QByteArray contentType;
    QByteArray etag;
    std::shared_ptr<const BodySource> body;
};

class SampleLibrary
{
public:
    static QStringList names(); // picture.jpg, archive.zip, setup.exe, service-pack.exe
    std::optional<SampleFile> file(const QString &name);

private:
    QHash<QString, SampleFile> m_files;
};

namespace Samples {
QByteArray picture();   // a JPEG photograph-like picture, about 46 KB
QByteArray archive();   // a zip archive of about 528 KB: a text, the picture and a data file
QByteArray setup();     // 1 MiB that starts like a program file
std::shared_ptr<const BodySource> servicePack(); // 316 MiB that starts like a program file
inline constexpr qint64 ServicePackSize = 316LL * 1024 * 1024;
} // namespace Samples

// A single byte range asked for with a Range header.
struct ByteRange
{
    enum Kind { Whole, Partial, Unsatisfiable };
    Kind kind = Whole;
    qint64 first = 0;
    qint64 last = 0; // inclusive
};

// Reads "bytes=a-b", "bytes=a-" and "bytes=-n" for a body of the given size; anything else
// (several ranges, other units, nonsense) means the whole body.
ByteRange parseRange(const QByteArray &header, qint64 size);

// A window on another body.
std::shared_ptr<const BodySource> sliceOf(std::shared_ptr<const BodySource> source, qint64 offset, qint64 length);
std::shared_ptr<const BodySource> bodyOf(const QByteArray &bytes);

} // namespace ParlonService
