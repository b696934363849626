// SPDX-License-Identifier: MIT
#include "samplefiles.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

// Mixes a 64-bit value so that neighbouring inputs give unrelated outputs; the same input always
// gives the same output.
quint64 splitMix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Bytes that look random, any of which can be computed from its position alone.
void fillNoise(char *out, qint64 position, qint64 count, quint64 seed)
{
    // Byte p is byte p % 8 of splitMix(seed ^ p / 8), so any range equals the same range of a full
    // run. For position 13 and count 5: block 1 gives bytes 5 to 7, then block 2 gives bytes 0 and
    // 1.
    for (qint64 i = 0; i < count;) {
        const qint64 at = position + i;
        const quint64 word = splitMix(seed ^ quint64(at / 8));
        for (qint64 b = at % 8; b < 8 && i < count; ++b, ++i)
            out[i] = char((word >> (8 * b)) & 0xFF);
    }
}

class MemorySource final : public BodySource
{
public:
    explicit MemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 size() const override { return m_bytes.size(); }
    // mid() clamps an offset or length past the end, returning fewer or no bytes.
    QByteArray read(qint64 offset, qint64 maxSize) const override { return m_bytes.mid(offset, maxSize); }

private:
    QByteArray m_bytes;
};

// A window of another source; offsets are counted from the window's start, and the source is kept
// alive by the shared pointer.
class SliceSource final : public BodySource
{
public:
    SliceSource(std::shared_ptr<const BodySource> source, qint64 offset, qint64 length)
        : m_source(std::move(source)), m_offset(offset), m_length(length) {}
    qint64 size() const override { return m_length; }
    QByteArray read(qint64 offset, qint64 maxSize) const override
    {
        // Reads are cut at the window's length.
        return m_source->read(m_offset + offset, qMin(maxSize, m_length - offset));
    }

private:
    std::shared_ptr<const BodySource> m_source;
    qint64 m_offset;
    qint64 m_length;
};

// A program-like header followed by noise, produced on demand.
class GeneratedSource final : public BodySource
{
public:
    // Stores only the header; every later byte is computed when it is read.
    GeneratedSource(QByteArray header, qint64 size, quint64 seed)
        : m_header(std::move(header)), m_size(size), m_seed(seed) {}
    qint64 size() const override { return m_size; }
    QByteArray read(qint64 offset, qint64 maxSize) const override
    {
        // A read at or beyond the end yields an empty array.
        const qint64 count = qMax<qint64>(0, qMin(maxSize, m_size - offset));
        QByteArray out(count, Qt::Uninitialized);
        qint64 done = 0;
        // Header bytes are copied, then noise continues at the same absolute position. With a
        // 128-byte header, read(100, 50) copies bytes 100 to 127 and makes 22 noise bytes from
        // position 128.
        if (offset < m_header.size()) {
            done = qMin(count, m_header.size() - offset);
            memcpy(out.data(), m_header.constData() + offset, size_t(done));
        }
        fillNoise(out.data() + done, offset + done, count - done, m_seed);
        return out;
    }

private:
    QByteArray m_header;
    qint64 m_size;
    quint64 m_seed;
};

// Starts from 0x80 zero bytes, sets "MZ" and a few little-endian fields, and places the stub with
// the message at 0x40. The result is 0x80 bytes, or longer when the stub runs past that.
QByteArray programHeader(const QByteArray &message)
{
    // A DOS header whose stub only prints a message; there is no real program behind it.
    QByteArray header(0x80, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    qToLittleEndian<quint16>(0x0090, header.data() + 2);
    qToLittleEndian<quint16>(0x0003, header.data() + 4);
    qToLittleEndian<quint16>(0x0004, header.data() + 8);
    qToLittleEndian<quint16>(0xFFFF, header.data() + 12);
    qToLittleEndian<quint16>(0x00B8, header.data() + 16);
    qToLittleEndian<quint16>(0x0040, header.data() + 24);
    const QByteArray stub = QByteArray::fromHex("0e1fba0e00b409cd21b8014ccd21") + message + "\r\r\n$";
    header.replace(0x40, stub.size(), stub);
    return header.left(qMax<qsizetype>(0x80, 0x40 + stub.size()));
}

// Zip fields are little-endian, so both helpers write the low byte first.
void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A window size of -15 asks zlib for raw deflate without its own header and checksum, as zip
// method 8 stores. deflateBound sizes the buffer so a single Z_FINISH call can finish; anything
// but Z_STREAM_END gives an empty array.
QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream = {};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

const QByteArray ArchiveReadme =
    "Sample archive of parlon-service\r\n"
    "================================\r\n\r\n"
    "This archive is made by the local service for the download window: it is\r\n"
    "a real zip file with three members, so that a download can be checked by\r\n"
    "opening it.\r\n\r\n"
    "  readme.txt        this text (compressed)\r\n"
    "  picture.jpg       the sample picture (stored)\r\n"
    "  data/sample.bin   480 KiB of generated data (stored)\r\n";

} // namespace

namespace Samples {

// Each pixel and its grain depend only on its position, so each call gives the same image and the
// same JPEG bytes.
QByteArray picture()
{
    // A landscape-like scene with fine texture, so that JPEG has something to keep.
    QImage image(640, 400, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double fx = x / 640.0;
            const double fy = y / 400.0;
            // Above the wavy line given by hill, pixels get a vertical gradient and a disc of
            // radius 0.08 around (0.78, 0.22); below it, colours depend on depth and on sines of
            // x.
            const double hill = 0.55 + 0.12 * std::sin(fx * 7.0) + 0.05 * std::sin(fx * 23.0 + 1.3);
            const quint64 noise = splitMix(quint64(y) * 1000003ULL + quint64(x));
            // Grain runs from -16 to 15 and is added to all three channels, which are then clamped
            // to 0 to 255.
            const int grain = int(noise & 0x1F) - 16;
            int r, g, b;
            if (fy < hill) {
                r = int(90 + 80 * fy);
                g = int(150 + 70 * fy);
                b = int(235 - 20 * fy);
                const double sun = std::hypot(fx - 0.78, fy - 0.22);
                if (sun < 0.08) {
                    r = 255;
                    g = 236;
                    b = 160;
                }
            } else {
                const double depth = (fy - hill) / (1.0 - hill);
                r = int(60 + 60 * depth + 30 * std::sin(x * 0.21));
                g = int(120 + 50 * std::sin(fx * 11.0 + fy * 5.0));
                b = int(40 + 30 * depth);
            }
            line[x] = qRgb(qBound(0, r + grain, 255), qBound(0, g + grain, 255), qBound(0, b + grain, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 72);
    return jpeg;
}

// Written by hand: for each member a local header, its name and its data, then the collected
// central directory, then the end record. The sizes and offsets are 32-bit fields, so the archive
// stays small.
QByteArray archive()
{
    struct Member
    {
        QByteArray name;
        QByteArray data;
        bool compress;
    };
    // The seed is fixed, so the member, and with it the archive's CRCs and size, is the same on
    // every call.
    QByteArray noise(480 * 1024, Qt::Uninitialized);
    fillNoise(noise.data(), 0, noise.size(), 0x5A3D1E);
    const Member members[] = {
        {"readme.txt", ArchiveReadme, true},
        {"picture.jpg", picture(), false},
        {"data/sample.bin", noise, false},
    };

    constexpr quint16 dosTime = (12 << 11); // 12:00:00
    constexpr quint16 dosDate = ((2010 - 1980) << 9) | (1 << 5) | 1; // 2010-01-01
    QByteArray out;
    QByteArray directory;
    for (const Member &member : members) {
        // The CRC covers the uncompressed data, as zip requires, even for the compressed member.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(member.data.constData()),
                                          uInt(member.data.size())));
        const QByteArray stored = member.compress ? rawDeflate(member.data) : member.data;
        const quint16 method = member.compress ? 8 : 0;
        // The offset of this member's local header, which its directory entry points to.
        const quint32 offset = quint32(out.size());

        // Local header: signature, version 20, flags 0, method, time, date, CRC, compressed and
        // uncompressed sizes, name length, and an empty extra field.
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, method);
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        put32(out, quint32(stored.size()));
        put32(out, quint32(member.data.size()));
        put16(out, quint16(member.name.size()));
        put16(out, 0);
        out += member.name;
        out += stored;

        // The directory entry repeats the local fields and adds comment length, disk number,
        // internal and external attributes, and the header offset.
        put32(directory, 0x02014b50);
        put16(directory, (3 << 8) | 20); // made on Unix, zip 2.0
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, method);
        put16(directory, dosTime);
        put16(directory, dosDate);
        put32(directory, crc);
        put32(directory, quint32(stored.size()));
        put32(directory, quint32(member.data.size()));
        put16(directory, quint16(member.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0100644u << 16); // a regular file, rw-r--r--
        put32(directory, offset);
        directory += member.name;
    }
    // End record: disk numbers 0, the member count twice, then the directory's size and offset,
    // and no comment.
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(std::size(members)));
    put16(out, quint16(std::size(members)));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// 1024 × 1024 bytes, all computed at once and kept in memory.
QByteArray setup()
{
    const GeneratedSource source(programHeader("This is a sample download of parlon-service, not a program."),
                                 1024 * 1024, 0x5E7u);
    return source.read(0, source.size());
}

// Returned as a generator, so its bytes are made only for the ranges actually read.
std::shared_ptr<const BodySource> servicePack()
{
    return std::make_shared<GeneratedSource>(
        programHeader("This is a sample download of parlon-service, not a program."), ServicePackSize, 0x5E41CEu);
}

} // namespace Samples

QStringList SampleLibrary::names()
{
    return {u"picture.jpg"_s, u"archive.zip"_s, u"setup.exe"_s, u"service-pack.exe"_s};
}

// The first request for a name builds the file and caches it in m_files; later requests return the
// cached entry. For service-pack.exe only the generator is cached.
std::optional<SampleFile> SampleLibrary::file(const QString &name)
{
    const auto it = m_files.constFind(name);
    if (it != m_files.constEnd())
        return *it;

    SampleFile file;
    if (name == u"picture.jpg") {
        file = {"image/jpeg", {}, bodyOf(Samples::picture())};
    } else if (name == u"archive.zip") {
        file = {"application/zip", {}, bodyOf(Samples::archive())};
    } else if (name == u"setup.exe") {
        file = {"application/octet-stream", {}, bodyOf(Samples::setup())};
    } else if (name == u"service-pack.exe") {
        file = {"application/octet-stream", {}, Samples::servicePack()};
    } else {
        return std::nullopt;
    }
    // The ETag is the quoted name and size, for example "archive.zip-123456", so it changes only
    // if the size does.
    file.etag = '"' + name.toLatin1() + '-' + QByteArray::number(file.body->size()) + '"';
    m_files.insert(name, file);
    return file;
}

// Handles one "bytes=" range; anything else, including a list, returns the default ByteRange
// unchanged. For size 1000: "bytes=-500" gives 500 to 999, "bytes=-2000" gives 0 to 999,
// "bytes=200-" gives 200 to 999, "bytes=200-5000" is cut to 200 to 999, "bytes=1000-" is
// Unsatisfiable and "bytes=5-3" is left as the default.
ByteRange parseRange(const QByteArray &header, qint64 size)
{
    ByteRange range;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(','))
        return range;
    const QByteArray rangeText = value.mid(6).trimmed();
    const qsizetype dash = rangeText.indexOf('-');
    if (dash < 0)
        return range;
    const QByteArray firstText = rangeText.left(dash).trimmed();
    const QByteArray lastText = rangeText.mid(dash + 1).trimmed();
    bool firstOk = false;
    bool lastOk = false;
    const qint64 first = firstText.toLongLong(&firstOk);
    const qint64 last = lastText.toLongLong(&lastOk);
    if (firstText.isEmpty()) {
        if (!lastOk || last < 0)
            return range;
        // A suffix of zero bytes, or any suffix of an empty body, selects nothing, so it is
        // Unsatisfiable.
        if (last == 0 || size == 0) {
            range.kind = ByteRange::Unsatisfiable;
            return range;
        }
        range.kind = ByteRange::Partial;
        range.first = qMax<qint64>(0, size - last);
        range.last = size - 1;
        return range;
    }
    // A missing or negative start, or an end that is not a number or lies before the start, is
    // malformed.
    if (!firstOk || first < 0 || (!lastText.isEmpty() && (!lastOk || last < first)))
        return range;
    if (first >= size) {
        range.kind = ByteRange::Unsatisfiable;
        return range;
    }
    range.kind = ByteRange::Partial;
    range.first = first;
    range.last = lastText.isEmpty() ? size - 1 : qMin(last, size - 1);
    return range;
}

// The slice shares the source, so the source stays alive as long as any slice does.
std::shared_ptr<const BodySource> sliceOf(std::shared_ptr<const BodySource> source, qint64 offset, qint64 length)
{
    return std::make_shared<SliceSource>(std::move(source), offset, length);
}

std::shared_ptr<const BodySource> bodyOf(const QByteArray &bytes)
{
    return std::make_shared<MemorySource>(bytes);
}

} // namespace ParlonService
