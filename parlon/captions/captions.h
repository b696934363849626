// SPDX-License-Identifier: MIT
#pragma once

#include "picture_composer.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <future>
#include <memory>

class QAction;
class QWidget;

namespace Parlon {

class LanguageCatalogue;

// A menu caption as designed and the caption it is shown with.
struct MenuCaptionPair
{
    QString source;
    QString translated;
};

// The component's pictures, captions and menus: the flag composition, the menu flag cache
// and the menu caption table, and the walk over a window's menus that finds items, sets
// their captions and puts flags beside the items that name a language.
//
// The walk lets pending events run after it changes a caption, so host code may run inside
// it; it stops when the component (and with it this object) goes away meanwhile.
class Captions
{
public:
    explicit Captions(const LanguageCatalogue &catalogue);
    ~Captions();
    Captions(const Captions &) = delete;
    Captions &operator=(const Captions &) = delete;

    // ---- Pictures ----
    // listType: 0 the translatable languages, 1 the whole catalogue (rows 1 to 107), 2 the
    // languages of the translation page. Colours are 32-bit values, red in the lowest byte
    // (or a system colour with the top bit set).
    QImage flagsImage(bool includeAutoDetect, int listType, int percent, int missingFlagColour);
    QImage flagImage(int index, int listType, int percent);
    QImage resized(const QImage &picture, int percent);

    // ---- Menus ----
    // The position of the item captioned caption in the window's menus (the text before a
    // tab is compared, case-sensitively), with the handle of the menu that holds it; -1 and
    // -1 when there is none. Not a window: 0, and menuHandle is left alone.
    int menuGetItemId(QObject *form, const QString &caption, int *menuHandle);
    // Flags of flagSize percent beside the items of the window's menus that name a language.
    void menuDrawBitmapFlags(QObject *form, int flagSize);
    // Sets the text of the item at position of the menu named by menuHandle and, unless
    // picture is -1, its unchecked and checked pictures (a picture, or 0 for none). False when
    // the handle names no menu, the position no item, or a picture argument is no picture.
    bool menuLetCaption(int menuHandle, int position, const QString &caption, const QVariant &picture,
                        const QVariant &checkedPicture);
    // Replaces the menu caption table and walks the window's menu bar with it, with flags
    // when drawFlags is set.
    void applyMenuCaptions(QWidget *form, const QList<MenuCaptionPair> &table, bool drawFlags, int flagSize);
    const QList<MenuCaptionPair> &menuCaptionTable() const { return m_captionTable; }
    void clearMenuCaptionTable() { setMenuCaptionTable({}); }

    // ---- The menu flag cache ----
    // Made empty (not valid for any size) at creation; released at destruction.
    void createFlagCache();
    void releaseFlagCache();
    bool flagCacheValid() const { return m_flagCacheValid; }
    int flagCacheSize() const { return m_flagCacheSize; }
    // The cached picture of index (0 the check mark, i the flag of catalogue row i).
    QPixmap cachedPicture(int index) const { return m_flagPictures.value(index); }

private:
    struct WalkSettings
    {
        bool flagMode = false;
        int flagSize = 100;
        bool applyCaptionTable = false;
        bool findMode = false;
        QString sought;
    };
    struct WalkResult
    {
        bool found = false;
        int menuHandle = -1;
        int position = -1;
    };
    // False when the component went away during the walk.
    bool walkMenu(QWidget *menu, const WalkSettings &settings, WalkResult &result);
    void rebuildFlagCache(int flagSize);
    // The first catalogue row with a flag whose English, interface or native name occurs in
    // the caption of an item with this text; 0 when none. Answers are remembered per text
    // while the names stay the same.
    int languageRowNamedIn(const QString &text);
    // The same for a menu item showing text, remembered per item: a walk over a large menu
    // meets the same items with the same texts again and again.
    int languageRowOf(const QAction *item, const QString &text);
    // Forgets the remembered answers when the interface names of the languages changed.
    void checkLanguageNames();
    void setMenuCaptionTable(const QList<MenuCaptionPair> &table);
    QList<qint16> flagIdsOf(int listType) const;

    const LanguageCatalogue &m_catalogue;
    PictureComposer m_composer;
    QList<QPixmap> m_flagPictures; // MenuFlagPictures: 0 the check mark, 1..107 the rows' flags
    QList<QIcon> m_flagIcons;      // per row: its flag unchecked, the check mark checked
    QStringList m_namesSeen;       // the interface names the remembered answers hold for
    QHash<QString, int> m_rowsNamedIn;
    // Every name of the rows with a flag, filed under its first two characters (a name of one
    // character under that character alone), each list in row order: a caption is searched
    // once, position by position, instead of once per name. Built when first needed after the
    // names changed.
    struct NamedRow
    {
        QString name;
        int row = 0;
    };
    QHash<quint32, QList<NamedRow>> m_namesByStart;
    bool m_namesIndexed = false;
    void indexNames();
    struct ItemRow
    {
        QString text; // the text the row was found for
        int row = 0;
    };
    QHash<const QAction *, ItemRow> m_itemRows;
    QHash<QString, QString> m_translatedCaptions; // the first pair of each source caption
    bool m_flagCacheValid = false;
    int m_flagCacheSize = 0;
    QList<MenuCaptionPair> m_captionTable;
    // Expires with this object, so that a walk knows when a pump destroyed the component.
    std::shared_ptr<bool> m_lifetime = std::make_shared<bool>(true);
    // The pictures, decoded beside the host while it builds its windows; waited for when
    // this goes.
    std::future<void> m_picturesDecoded;
};

} // namespace Parlon
