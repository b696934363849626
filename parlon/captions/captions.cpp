// SPDX-License-Identifier: MIT
#include "captions.h"

#include "component_pictures.h"
#include "core/language_catalogue.h"
#include "platform/handle_registry.h"
#include "platform/window_controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

constexpr int CacheEntries = 108; // the check mark and one picture per catalogue row
// Items remembered with the language their text names; beyond this many (items come and go
// in a long-running host) the memory starts afresh.
constexpr qsizetype MaxRememberedItems = 8192;

// A colour value: red in the lowest byte, then green, then blue; a value with the top bit
// set names a system colour by its index.
QColor colourOf(int value)
{
    const auto bits = quint32(value);
    if (bits & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (bits & 0xffu) {
        case 5: return palette.color(QPalette::Base);               // window background
        case 8: return palette.color(QPalette::Text);               // window text
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 18: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Button);            // faces of controls
        }
    }
    return QColor(int(bits & 0xffu), int((bits >> 8) & 0xffu), int((bits >> 16) & 0xffu));
}

// The caption of a menu item: its text up to the first tab (what follows is the shortcut).
// A view into the text, so that walking a large menu copies no strings.
QStringView captionOf(const QString &text)
{
    const qsizetype tab = text.indexOf(u'\t');
    return tab < 0 ? QStringView(text) : QStringView(text).left(tab);
}

// Whether an item's caption is "-" (its text "-", or "-" before a tab).
bool isDash(const QString &text)
{
    return text.startsWith(u'-') && (text.size() == 1 || text.at(1) == u'\t');
}

// Lets pending events run; false when the component went away meanwhile.
bool pumpEvents(const std::weak_ptr<bool> &lifetime)
{
    QCoreApplication::processEvents();
    return !lifetime.expired();
}

QIcon iconOf(const QPixmap &unchecked, const QPixmap &checked)
{
    QIcon icon;
    if (!unchecked.isNull())
        icon.addPixmap(unchecked, QIcon::Normal, QIcon::Off);
    if (!checked.isNull())
        icon.addPixmap(checked, QIcon::Normal, QIcon::On);
    return icon;
}

void setItemPictures(QAction *item, const QPixmap &unchecked, const QPixmap &checked)
{
    item->setIcon(iconOf(unchecked, checked));
}

// A picture argument: a picture is its own handle, 0 stands for none; anything else is no
// picture (nothing when so).
std::optional<QPixmap> pictureArgument(const QVariant &value)
{
    if (value.typeId() == QMetaType::QPixmap)
        return value.value<QPixmap>();
    if (value.typeId() == QMetaType::QImage)
        return QPixmap::fromImage(value.value<QImage>());
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok && number == 0)
        return QPixmap();
    return std::nullopt;
}

} // namespace

Captions::Captions(const LanguageCatalogue &catalogue)
    : m_catalogue(catalogue)
    , m_picturesDecoded(ComponentPictures::decodeAllInBackground())
{
}

Captions::~Captions() = default;

QList<qint16> Captions::flagIdsOf(int listType) const
{
    QList<qint16> ids;
    switch (listType) {
    case LanguageCatalogue::AjaxPairs:
        for (qsizetype i = 1; i < m_catalogue.ajaxPairs().size(); ++i)
            ids << m_catalogue.ajaxPairs().at(i).flagId;
        break;
    case LanguageCatalogue::Table:
        for (int i = 1; i < LanguageCatalogue::RowCount; ++i)
            ids << m_catalogue.row(i).flagId;
        break;
    case LanguageCatalogue::GoogleTranslate:
        for (qsizetype i = 1; i < m_catalogue.googleTranslate().size(); ++i)
            ids << m_catalogue.googleTranslate().at(i).flagId;
        break;
    default:
        break; // no such list: no languages
    }
    return ids;
}

QImage Captions::flagsImage(bool includeAutoDetect, int listType, int percent, int missingFlagColour)
{
    return m_composer.strip(flagIdsOf(listType), includeAutoDetect, percent, colourOf(missingFlagColour));
}

QImage Captions::flagImage(int index, int listType, int percent)
{
    qint16 id = 0;
    switch (listType) {
    case LanguageCatalogue::AjaxPairs:
        if (index >= 0 && index < m_catalogue.ajaxPairs().size())
            id = m_catalogue.ajaxPairs().at(index).flagId;
        break;
    case LanguageCatalogue::Table:
        if (index >= 0 && index < LanguageCatalogue::RowCount)
            id = m_catalogue.row(index).flagId;
        break;
    case LanguageCatalogue::GoogleTranslate:
        if (index >= 0 && index < m_catalogue.googleTranslate().size())
            id = m_catalogue.googleTranslate().at(index).flagId;
        break;
    default:
        break;
    }
    if (percent == 100)
        return m_composer.flagAtOwnSize(id);
    return m_composer.flag(id, percent);
}

QImage Captions::resized(const QImage &picture, int percent)
{
    return m_composer.resized(picture, percent);
}

void Captions::createFlagCache()
{
    m_flagPictures = QList<QPixmap>(CacheEntries);
    m_flagIcons = QList<QIcon>(CacheEntries);
    m_flagCacheValid = false;
    m_flagCacheSize = 0;
}

void Captions::releaseFlagCache()
{
    m_flagPictures.clear();
    m_flagIcons.clear();
    m_flagCacheValid = false;
    m_flagCacheSize = 0;
}

void Captions::rebuildFlagCache(int flagSize)
{
    if (m_flagPictures.size() != CacheEntries)
        createFlagCache();
    m_flagPictures[0] = QPixmap::fromImage(m_composer.resized(ComponentPictures::picture(ComponentPictures::CheckMark), flagSize));
    for (int row = 1; row < LanguageCatalogue::RowCount; ++row) {
        if (m_catalogue.row(row).flagId >= 1) {
            m_flagPictures[row] = QPixmap::fromImage(flagImage(row, LanguageCatalogue::Table, flagSize));
            m_flagIcons[row] = iconOf(m_flagPictures[row], m_flagPictures[0]);
        }
    }
    m_flagCacheValid = true;
    m_flagCacheSize = flagSize;
}

void Captions::checkLanguageNames()
{
    // Only the interface names change (with the interface language); the rest is fixed.
    // Compared in place: names shared with the catalogue compare equal without reading them.
    bool same = m_namesSeen.size() == LanguageCatalogue::RowCount - 1;
    for (int row = 1; same && row < LanguageCatalogue::RowCount; ++row)
        same = m_namesSeen.at(row - 1) == m_catalogue.row(row).interfaceName;
    if (same)
        return;
    m_namesSeen.clear();
    m_namesSeen.reserve(LanguageCatalogue::RowCount - 1);
    for (int row = 1; row < LanguageCatalogue::RowCount; ++row)
        m_namesSeen << m_catalogue.row(row).interfaceName;
    m_rowsNamedIn.clear();
    m_itemRows.clear();
    m_namesIndexed = false;
}

void Captions::setMenuCaptionTable(const QList<MenuCaptionPair> &table)
{
    m_captionTable = table;
    m_translatedCaptions.clear();
    for (const MenuCaptionPair &pair : table) {
        if (!m_translatedCaptions.contains(pair.source))
            m_translatedCaptions.insert(pair.source, pair.translated);
    }
}

namespace {
// The key a name is filed under: its first two characters; a name of one character has
// U+FFFF, a noncharacter that occurs in no name, as its second.
quint32 startKey(QChar first, QChar second)
{
    return (quint32(first.unicode()) << 16) | second.unicode();
}
quint32 startKey(QChar only)
{
    return (quint32(only.unicode()) << 16) | 0xffffu;
}
} // namespace

void Captions::indexNames()
{
    m_namesByStart.clear();
    for (int row = 1; row < LanguageCatalogue::RowCount; ++row) {
        const LanguageRow &r = m_catalogue.row(row);
        if (r.flagId < 1)
            continue;
        for (const QString *name : {&r.englishName, &r.interfaceName, &r.nativeName}) {
            // An empty name names nothing (it would occur in every caption).
            if (name->isEmpty())
                continue;
            const quint32 key = name->size() == 1 ? startKey(name->at(0)) : startKey(name->at(0), name->at(1));
            m_namesByStart[key].append(NamedRow{*name, row});
        }
    }
    m_namesIndexed = true;
}

int Captions::languageRowNamedIn(const QString &text)
{
    // Remembered by the item's whole text, which fixes its caption: no caption is copied
    // to look the answer up.
    if (const auto known = m_rowsNamedIn.constFind(text); known != m_rowsNamedIn.constEnd())
        return *known;
    if (!m_namesIndexed)
        indexNames();
    const QStringView caption = captionOf(text);
    // The first row (in catalogue order) any of whose names occurs anywhere in the caption.
    int found = LanguageCatalogue::RowCount;
    auto consider = [&](quint32 key, QStringView rest) {
        const auto names = m_namesByStart.constFind(key);
        if (names == m_namesByStart.constEnd())
            return;
        for (const NamedRow &candidate : *names) {
            if (candidate.row >= found)
                break; // the list is in row order: nothing later can win
            if (rest.startsWith(candidate.name, Qt::CaseSensitive))
                found = candidate.row;
        }
    };
    for (qsizetype at = 0; at < caption.size(); ++at) {
        const QStringView rest = caption.sliced(at);
        consider(startKey(caption.at(at)), rest);
        if (at + 1 < caption.size())
            consider(startKey(caption.at(at), caption.at(at + 1)), rest);
    }
    if (found == LanguageCatalogue::RowCount)
        found = 0;
    m_rowsNamedIn.insert(text, found);
    return found;
}

int Captions::languageRowOf(const QAction *item, const QString &text)
{
    // An item remembered with this very text (usually the same shared string, so no
    // characters are compared). An item whose text changed, or a new item at the address of
    // one gone, is looked up again: the answer depends on the text alone.
    if (const auto known = m_itemRows.constFind(item); known != m_itemRows.constEnd()) {
        const QString &seen = known->text;
        if ((seen.constData() == text.constData() && seen.size() == text.size()) || seen == text)
            return known->row;
    }
    if (m_itemRows.size() >= MaxRememberedItems)
        m_itemRows.clear();
    const int row = languageRowNamedIn(text);
    m_itemRows.insert(item, ItemRow{text, row});
    return row;
}

bool Captions::walkMenu(QWidget *menu, const WalkSettings &settings, WalkResult &result)
{
    if (!WindowControls::isMenu(menu))
        return true;
    const std::weak_ptr<bool> lifetime = m_lifetime;
    const QPointer<QWidget> menuAlive(menu);

    if (settings.flagMode && !settings.findMode && !(m_flagCacheValid && m_flagCacheSize == settings.flagSize))
        rebuildFlagCache(settings.flagSize);

    const QList<QAction *> items = WindowControls::menuItems(menu);
    bool picturesChanged = false;
    // The menu bar that shows this menu is redrawn once its items have their pictures.
    const auto redrawBar = qScopeGuard([&] {
        if (picturesChanged && !lifetime.expired() && menuAlive)
            if (QWidget *bar = WindowControls::menuBarShowing(menuAlive))
                bar->update();
    });
    // Events run only after a caption from the table is set; only then may items, menus or
    // the component go away meanwhile, and only then are they guarded.
    const bool eventsMayRun = settings.applyCaptionTable && !m_translatedCaptions.isEmpty();
    QList<QPointer<QAction>> guarded;
    if (eventsMayRun) {
        guarded.reserve(items.size());
        for (QAction *item : items)
            guarded.append(item);
    }
    for (qsizetype position = 0; position < items.size() && !result.found; ++position) {
        QAction *item = items.at(position);
        if (eventsMayRun && (!guarded.at(position) || !menuAlive))
            continue; // gone while events ran: passed over
        const QString text = item->text();
        QMenu *submenu = item->menu();
        QPointer<QMenu> submenuGuard;
        if (eventsMayRun)
            submenuGuard = submenu;

        if (settings.findMode && !text.isEmpty() && captionOf(text) == settings.sought) {
            result.found = true;
            result.menuHandle = HandleRegistry::instance().handleFor(menu);
            result.position = int(position);
            return true;
        }
        if (!text.isEmpty()) {
            if (isDash(text)) {
                item->setText(u"-"_s);
            } else {
                const int flagRow = settings.flagMode ? languageRowOf(item, text) : 0;
                if (eventsMayRun) {
                    const auto pair = m_translatedCaptions.constFind(captionOf(text).toString());
                    if (pair != m_translatedCaptions.constEnd()) {
                        item->setText(*pair);
                        if (!pumpEvents(lifetime))
                            return false;
                        item = guarded.at(position);
                        submenu = submenuGuard;
                    }
                }
                // An item that already shows these pictures is left alone.
                if (flagRow > 0 && item) {
                    const QIcon &flag = m_flagIcons.at(flagRow);
                    if (item->icon().cacheKey() != flag.cacheKey()) {
                        item->setIcon(flag);
                        picturesChanged = true;
                    }
                }
            }
        }
        if (submenu && !walkMenu(submenu, settings, result))
            return false;
    }
    return true;
}

int Captions::menuGetItemId(QObject *form, const QString &caption, int *menuHandle)
{
    if (!WindowControls::isWindow(form))
        return 0;
    WalkSettings settings;
    settings.applyCaptionTable = true;
    settings.findMode = true;
    settings.sought = caption;
    WalkResult result;
    if (!walkMenu(WindowControls::menuBar(static_cast<QWidget *>(form)), settings, result))
        return -1; // the component went away: nothing may be touched any more
    if (menuHandle)
        *menuHandle = result.found ? result.menuHandle : -1;
    return result.found ? result.position : -1;
}

void Captions::menuDrawBitmapFlags(QObject *form, int flagSize)
{
    if (!WindowControls::isWindow(form))
        return;
    checkLanguageNames();
    WalkSettings settings;
    settings.flagMode = true;
    settings.flagSize = flagSize;
    settings.applyCaptionTable = true;
    WalkResult result;
    walkMenu(WindowControls::menuBar(static_cast<QWidget *>(form)), settings, result);
}

void Captions::applyMenuCaptions(QWidget *form, const QList<MenuCaptionPair> &table, bool drawFlags, int flagSize)
{
    setMenuCaptionTable(table);
    if (drawFlags)
        checkLanguageNames();
    WalkSettings settings;
    settings.flagMode = drawFlags;
    settings.flagSize = flagSize;
    settings.applyCaptionTable = true;
    WalkResult result;
    walkMenu(WindowControls::menuBar(form), settings, result);
}

bool Captions::menuLetCaption(int menuHandle, int position, const QString &caption, const QVariant &picture,
                              const QVariant &checkedPicture)
{
    auto *menu = qobject_cast<QWidget *>(HandleRegistry::instance().objectFor(menuHandle));
    if (!WindowControls::isMenu(menu))
        return false;
    const std::weak_ptr<bool> lifetime = m_lifetime;
    const QList<QAction *> items = WindowControls::menuItems(menu);
    if (position < 0 || position >= items.size())
        return false;
    const QPointer<QAction> item(items.at(position));
    const QPointer<QWidget> menuAlive(menu);
    item->setText(caption);
    if (!pumpEvents(lifetime))
        return false;
    if (!item)
        return false;

    bool noPictures = false;
    if (picture.isValid()) {
        bool ok = false;
        noPictures = picture.typeId() != QMetaType::QPixmap && picture.typeId() != QMetaType::QImage
                && picture.toLongLong(&ok) == -1 && ok;
    } else {
        noPictures = true; // a missing picture argument means -1
    }
    if (noPictures)
        return true;
    const std::optional<QPixmap> unchecked = pictureArgument(picture);
    const std::optional<QPixmap> checked = checkedPicture.isValid() ? pictureArgument(checkedPicture)
                                                                     : std::optional<QPixmap>(QPixmap());
    if (!unchecked || !checked)
        return false;
    setItemPictures(item, *unchecked, *checked);
    if (QWidget *bar = WindowControls::menuBarShowing(menuAlive))
        bar->update();
    return true;
}

} // namespace Parlon
