#include "early_start.h"

#include <QApplication>
#include <QIcon>

#include <mutex>
#include <thread>

#if TESSALY_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace EarlyStart {
namespace {

std::mutex lock;
std::thread fontConfiguration;

} // namespace

void begin()
{
#if TESSALY_HAS_FONTCONFIG
    const std::lock_guard guard(lock);
    // The toolkit loads the same configuration when its font list is first asked for and
    // finds it loaded; should it ask while this still runs, it loads one of its own and the
    // library keeps one of the two (it is made for such a race).
    if (!fontConfiguration.joinable())
        fontConfiguration = std::thread([] { FcInit(); });
#endif
}

void finish()
{
    const std::lock_guard guard(lock);
    if (fontConfiguration.joinable())
        fontConfiguration.join();
}

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setApplicationVersion(QStringLiteral("2.5"));
    // Desktops without a theme of their own still get themed pictures where one is
    // installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

} // namespace EarlyStart
