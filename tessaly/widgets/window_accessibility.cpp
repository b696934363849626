#include "window_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QString>
#include <QWidget>

namespace {

QSet<QString> &windowClasses()
{
    static QSet<QString> classes;
    return classes;
}

// Asked for every class of an object, its own class first: only the registered window classes
// are answered, every other object keeps the toolkit's interface.
QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || !windowClasses().contains(className))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow())
        return nullptr;
    // A widget's interface names a window by its title.
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void WindowAccessibility::showAsWindow(QWidget *window)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(windowInterface);
    }
    windowClasses().insert(QString::fromLatin1(window->metaObject()->className()));
}
