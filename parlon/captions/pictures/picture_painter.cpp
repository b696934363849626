// SPDX-License-Identifier: MIT
// Draws the component's pictures from their descriptions (pictures.txt) into PNG files, one
// per picture, named after its id (101.png); the build puts them into a Qt resource.
// Usage: picture_painter DESCRIPTIONS OUTPUT_FOLDER
//
// The descriptions are the pictures' source: a person reviews a flag by reading its few lines
// and by looking at the strip the component composes from the PNGs.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Picture
{
    int id = 0;
    QSize size;
    QImage image;
};

class Painter
{
public:
    bool run(const QString &descriptions, const QString &folder);

private:
    bool fail(const QString &why)
    {
        std::fprintf(stderr, "%s:%d: %s\n", qPrintable(m_file), m_line, qPrintable(why));
        return false;
    }
    std::optional<QColor> colour(const QString &word);
    std::optional<double> number(const QString &word);
    std::optional<QPointF> point(const QString &word);
    std::optional<QPolygonF> points(const QStringList &words, int from);
    // The values of words[from] to words[from + count - 1] as numbers.
    std::optional<QList<double>> numbers(const QStringList &words, int from, int count);
    // True when the drawing has count words (its name included); says so otherwise.
    bool needs(const QStringList &words, qsizetype count);
    // A drawing of count numbers and a colour; nothing (said why) when its words are not that.
    struct Values
    {
        QList<double> numbers;
        QColor colour;
    };
    std::optional<Values> valuesAndColour(const QStringList &words, int count);
    static QPainter &smooth(QPainter &painter);
    bool bands(const QStringList &words, Qt::Orientation orientation);
    // One drawing line of the current picture, by its first word.
    bool draw(const QStringList &words);
    bool fill(const QStringList &words);
    bool horizontalBands(const QStringList &words);
    bool verticalBands(const QStringList &words);
    bool rectangles(const QStringList &words);
    bool pixels(const QStringList &words);
    bool checker(const QStringList &words);
    bool polygon(const QStringList &words);
    bool lines(const QStringList &words);
    bool saltire(const QStringList &words);
    bool roundShape(const QStringList &words);
    bool ellipse(const QStringList &words);
    bool pie(const QStringList &words);
    bool finish(const QString &folder);

    QString m_file;
    int m_line = 0;
    QHash<QString, QColor> m_colours;
    std::optional<Picture> m_picture;
    QList<int> m_written;
};

std::optional<QColor> Painter::colour(const QString &word)
{
    if (word.startsWith(u'#') && word.size() == 7) {
        const QColor c = QColor::fromString(word);
        if (c.isValid())
            return c;
    }
    if (const auto it = m_colours.constFind(word); it != m_colours.constEnd())
        return *it;
    fail(u"'%1' is not a colour"_s.arg(word));
    return std::nullopt;
}

std::optional<double> Painter::number(const QString &word)
{
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        fail(u"'%1' is not a number"_s.arg(word));
        return std::nullopt;
    }
    return value;
}

std::optional<QPointF> Painter::point(const QString &word)
{
    const QStringList xy = word.split(u',');
    if (xy.size() != 2) {
        fail(u"'%1' is not a point X,Y"_s.arg(word));
        return std::nullopt;
    }
    const std::optional<double> x = number(xy[0]);
    const std::optional<double> y = x ? number(xy[1]) : std::nullopt;
    if (!y)
        return std::nullopt;
    return QPointF(*x, *y);
}

std::optional<QPolygonF> Painter::points(const QStringList &words, int from)
{
    QPolygonF polygon;
    for (int i = from; i < words.size(); ++i) {
        const std::optional<QPointF> p = point(words[i]);
        if (!p)
            return std::nullopt;
        polygon << *p;
    }
    if (polygon.size() < 2) {
        fail(u"at least two points are needed"_s);
        return std::nullopt;
    }
    return polygon;
}

bool Painter::bands(const QStringList &words, Qt::Orientation orientation)
{
    struct Band { QColor colour; double weight; };
    QList<Band> list;
    double total = 0;
    for (int i = 1; i < words.size(); ++i) {
        const QStringList parts = words[i].split(u':');
        const std::optional<QColor> c = colour(parts[0]);
        if (!c)
            return false;
        double weight = 1;
        if (parts.size() == 2) {
            const std::optional<double> w = number(parts[1]);
            if (!w || *w <= 0)
                return w ? fail(u"a band's weight must be positive"_s) : false;
            weight = *w;
        }
        list.append({*c, weight});
        total += weight;
    }
    if (list.isEmpty())
        return fail(u"no bands"_s);
    const int length = orientation == Qt::Horizontal ? m_picture->size.height() : m_picture->size.width();
    QPainter painter(&m_picture->image);
    double start = 0;
    for (const Band &band : list) {
        const double end = start + band.weight;
        // Boundaries fall on whole pixels, so that no band edge is smeared.
        const int from = int(std::lround(start / total * length));
        const int to = int(std::lround(end / total * length));
        const QRect rect = orientation == Qt::Horizontal ? QRect(0, from, m_picture->size.width(), to - from)
                                                         : QRect(from, 0, to - from, m_picture->size.height());
        painter.fillRect(rect, band.colour);
        start = end;
    }
    return true;
}

bool Painter::needs(const QStringList &words, qsizetype count)
{
    if (words.size() == count)
        return true;
    fail(u"'%1' takes %2 values"_s.arg(words[0]).arg(count - 1));
    return false;
}

std::optional<QList<double>> Painter::numbers(const QStringList &words, int from, int count)
{
    QList<double> values;
    for (int i = from; i < from + count; ++i) {
        const std::optional<double> n = number(words[i]);
        if (!n)
            return std::nullopt;
        values << *n;
    }
    return values;
}

std::optional<Painter::Values> Painter::valuesAndColour(const QStringList &words, int count)
{
    if (!needs(words, count + 2))
        return std::nullopt;
    std::optional<QList<double>> values = numbers(words, 1, count);
    const std::optional<QColor> c = values ? colour(words[count + 1]) : std::nullopt;
    if (!c)
        return std::nullopt;
    return Values{*values, *c};
}

QPainter &Painter::smooth(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    return painter;
}

bool Painter::draw(const QStringList &words)
{
    using Drawing = bool (Painter::*)(const QStringList &);
    static const QHash<QString, Drawing> drawings = {
        {u"fill"_s, &Painter::fill},
        {u"hbands"_s, &Painter::horizontalBands},
        {u"vbands"_s, &Painter::verticalBands},
        {u"rect"_s, &Painter::rectangles},
        {u"cross"_s, &Painter::rectangles},
        {u"dot"_s, &Painter::pixels},
        {u"plus"_s, &Painter::pixels},
        {u"checker"_s, &Painter::checker},
        {u"polygon"_s, &Painter::polygon},
        {u"outline"_s, &Painter::lines},
        {u"line"_s, &Painter::lines},
        {u"saltire"_s, &Painter::saltire},
        {u"disc"_s, &Painter::roundShape},
        {u"star"_s, &Painter::roundShape},
        {u"ellipse"_s, &Painter::ellipse},
        {u"pie"_s, &Painter::pie},
    };
    const Drawing drawing = drawings.value(words[0]);
    if (!drawing)
        return fail(u"unknown drawing '%1'"_s.arg(words[0]));
    return (this->*drawing)(words);
}

bool Painter::fill(const QStringList &words)
{
    if (!needs(words, 2))
        return false;
    const auto c = colour(words[1]);
    if (c)
        m_picture->image.fill(*c);
    return bool(c);
}

bool Painter::horizontalBands(const QStringList &words)
{
    return bands(words, Qt::Horizontal);
}

bool Painter::verticalBands(const QStringList &words)
{
    return bands(words, Qt::Vertical);
}

// "rect X Y W H COLOUR", and "cross X Y W H COLOUR": a vertical bar W wide at X and a
// horizontal one H high at Y, both across the whole picture.
bool Painter::rectangles(const QStringList &words)
{
    const std::optional<Values> given = valuesAndColour(words, 4);
    if (!given)
        return false;
    const QList<double> &v = given->numbers;
    const QSize size = m_picture->size;
    QPainter painter(&m_picture->image);
    const auto whole = [](double d) { return int(std::lround(d)); };
    if (words[0] == "rect"_L1) {
        painter.fillRect(QRect(whole(v[0]), whole(v[1]), whole(v[2]), whole(v[3])), given->colour);
    } else {
        painter.fillRect(QRect(whole(v[0]), 0, whole(v[2]), size.height()), given->colour);
        painter.fillRect(QRect(0, whole(v[1]), size.width(), whole(v[3])), given->colour);
    }
    return true;
}

// "dot X Y COLOUR" sets one pixel; "plus X Y COLOUR" that pixel and its four neighbours.
bool Painter::pixels(const QStringList &words)
{
    const std::optional<Values> given = valuesAndColour(words, 2);
    if (!given)
        return false;
    QImage &image = m_picture->image;
    const QPoint centre(int(std::floor(given->numbers[0])), int(std::floor(given->numbers[1])));
    QList<QPoint> pixels{centre};
    if (words[0] == "plus"_L1)
        pixels << centre + QPoint(1, 0) << centre - QPoint(1, 0) << centre + QPoint(0, 1) << centre - QPoint(0, 1);
    for (const QPoint &p : pixels)
        if (image.rect().contains(p))
            image.setPixelColor(p, given->colour);
    return true;
}

// "checker X Y W H FIRST SECOND": pixels of two colours in turn.
bool Painter::checker(const QStringList &words)
{
    if (!needs(words, 7))
        return false;
    const auto values = numbers(words, 1, 4);
    const auto first = values ? colour(words[5]) : std::nullopt;
    const auto second = first ? colour(words[6]) : std::nullopt;
    if (!second)
        return false;
    QList<int> v;
    for (const double n : *values)
        v << int(std::lround(n));
    QImage &image = m_picture->image;
    for (int y = 0; y < v[3]; ++y)
        for (int x = 0; x < v[2]; ++x)
            if (image.rect().contains(v[0] + x, v[1] + y))
                image.setPixelColor(v[0] + x, v[1] + y, (x + y) % 2 == 0 ? *first : *second);
    return true;
}

// The shapes below are not aligned to pixels, so they are smoothed.

bool Painter::polygon(const QStringList &words)
{
    if (words.size() < 5)
        return fail(u"a polygon needs a colour and at least three points"_s);
    const auto c = colour(words[1]);
    const auto polygon = c ? points(words, 2) : std::nullopt;
    if (!polygon)
        return false;
    QPainter painter(&m_picture->image);
    smooth(painter).setBrush(*c);
    painter.drawPolygon(*polygon);
    return true;
}

// "outline COLOUR THICKNESS POINTS..." closes the shape; "line" leaves it open.
bool Painter::lines(const QStringList &words)
{
    if (words.size() < 5)
        return fail(u"'%1' needs a colour, a thickness and at least two points"_s.arg(words[0]));
    const auto c = colour(words[1]);
    const auto thickness = c ? number(words[2]) : std::nullopt;
    const auto polygon = thickness ? points(words, 3) : std::nullopt;
    if (!polygon)
        return false;
    QPainter painter(&m_picture->image);
    smooth(painter).setPen(QPen(*c, *thickness, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    if (words[0] == "outline"_L1)
        painter.drawPolygon(*polygon);
    else
        painter.drawPolyline(*polygon);
    return true;
}

bool Painter::saltire(const QStringList &words)
{
    if (!needs(words, 3))
        return false;
    const auto c = colour(words[1]);
    const auto thickness = c ? number(words[2]) : std::nullopt;
    if (!thickness)
        return false;
    const QSize size = m_picture->size;
    QPainter painter(&m_picture->image);
    smooth(painter).setPen(QPen(*c, *thickness, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(0, 0), QPointF(size.width(), size.height()));
    painter.drawLine(QPointF(0, size.height()), QPointF(size.width(), 0));
    return true;
}

// "disc X Y R COLOUR", and "star X Y R COLOUR": a five-pointed star with its points on that circle.
bool Painter::roundShape(const QStringList &words)
{
    const std::optional<Values> given = valuesAndColour(words, 3);
    if (!given)
        return false;
    const double x = given->numbers[0], y = given->numbers[1], r = given->numbers[2];
    QPainter painter(&m_picture->image);
    smooth(painter).setBrush(given->colour);
    if (words[0] == "disc"_L1) {
        painter.drawEllipse(QPointF(x, y), r, r);
        return true;
    }
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? r : r * 0.382;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    painter.drawPolygon(star);
    return true;
}

bool Painter::ellipse(const QStringList &words)
{
    const std::optional<Values> given = valuesAndColour(words, 4);
    if (!given)
        return false;
    const QList<double> &v = given->numbers;
    QPainter painter(&m_picture->image);
    smooth(painter).setBrush(given->colour);
    painter.drawEllipse(QPointF(v[0], v[1]), v[2], v[3]);
    return true;
}

// "pie X Y R START SPAN COLOUR", the angles in degrees.
bool Painter::pie(const QStringList &words)
{
    const std::optional<Values> given = valuesAndColour(words, 5);
    if (!given)
        return false;
    const QList<double> &v = given->numbers;
    QPainter painter(&m_picture->image);
    smooth(painter).setBrush(given->colour);
    painter.drawPie(QRectF(v[0] - v[2], v[1] - v[2], 2 * v[2], 2 * v[2]), int(v[3] * 16), int(v[4] * 16));
    return true;
}

bool Painter::finish(const QString &folder)
{
    if (!m_picture)
        return true;
    const QString file = QDir(folder).filePath(u"%1.png"_s.arg(m_picture->id));
    // 24 bits per pixel, no transparency.
    if (!m_picture->image.convertToFormat(QImage::Format_RGB888).save(file, "PNG"))
        return fail(u"could not write %1"_s.arg(file));
    m_written.append(m_picture->id);
    m_picture.reset();
    return true;
}

bool Painter::run(const QString &descriptions, const QString &folder)
{
    m_file = descriptions;
    QFile in(descriptions);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(u"can not read the descriptions"_s);
    if (!QDir().mkpath(folder))
        return fail(u"can not make %1"_s.arg(folder));
    QTextStream stream(&in);
    static const QRegularExpression blanks(u"\\s+"_s);
    while (!stream.atEnd()) {
        ++m_line;
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(u'#'))
            continue; // a comment line (colours start with "#" too, so only whole lines)
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words[0] == "colour"_L1) {
            if (words.size() != 3)
                return fail(u"colour NAME #rrggbb"_s);
            const QColor c = QColor::fromString(words[2]);
            if (!c.isValid() || !words[2].startsWith(u'#'))
                return fail(u"'%1' is not a colour"_s.arg(words[2]));
            m_colours.insert(words[1], c);
            continue;
        }
        if (words[0] == "picture"_L1) {
            if (!finish(folder))
                return false;
            bool idOk = false;
            const int id = words.value(1).toInt(&idOk);
            const QStringList wh = words.value(2).split(u'x');
            const int w = wh.value(0).toInt();
            const int h = wh.value(1).toInt();
            if (!idOk || wh.size() != 2 || w <= 0 || h <= 0 || w > 256 || h > 256)
                return fail(u"picture ID WxH description"_s);
            if (m_written.contains(id))
                return fail(u"picture %1 is described twice"_s.arg(id));
            Picture picture;
            picture.id = id;
            picture.size = QSize(w, h);
            picture.image = QImage(picture.size, QImage::Format_RGB32);
            picture.image.fill(Qt::white);
            m_picture = picture;
            continue;
        }
        if (!m_picture)
            return fail(u"a drawing before the first picture"_s);
        if (!draw(words))
            return false;
    }
    return finish(folder);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_painter DESCRIPTIONS OUTPUT_FOLDER\n");
        return 2;
    }
    Painter painter;
    return painter.run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
