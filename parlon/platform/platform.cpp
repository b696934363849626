#include "platform.h"

#include "qt_message_boxes.h"
#include "scripted_message_boxes.h"

#include <QApplication>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace Parlon {

Platform *Platform::instance()
{
    static Platform *platform = new Platform; // lives as long as the plugin is loaded
    return platform;
}

Platform::Platform()
    : m_scriptedBoxes(std::make_unique<ScriptedMessageBoxes>(
              [this](const MessageBoxRequest &request, int answer) {
                  Q_EMIT messageBoxShown(request.style, request.text, request.caption, answer);
              }))
{
    choose();
}

Platform::~Platform() = default;

void Platform::choose()
{
    const QByteArray forced = qgetenv("PARLON_PLATFORM");
    if (forced == "scripted" || forced == "desktop") {
        m_scripted = forced == "scripted";
        return;
    }
    const bool widgets = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    const QString qpa = widgets ? QGuiApplication::platformName() : QString();
    m_scripted = !widgets || qpa == "offscreen"_L1 || qpa == "minimal"_L1;
}

void Platform::setScripted(bool scripted)
{
    m_scripted = scripted;
}

MessageBoxes &Platform::messageBoxes()
{
    if (m_scripted)
        return *m_scriptedBoxes;
    if (!m_desktopBoxes)
        m_desktopBoxes = std::make_unique<QtMessageBoxes>();
    return *m_desktopBoxes;
}

void Platform::setMessageBoxAnswers(const QVariantList &answers)
{
    QList<int> list;
    for (const QVariant &answer : answers)
        list.append(answer.toInt());
    m_scriptedBoxes->setAnswers(list);
}

QVariantList Platform::pendingMessageBoxAnswers() const
{
    QVariantList list;
    for (int answer : m_scriptedBoxes->pendingAnswers())
        list.append(answer);
    return list;
}

} // namespace Parlon
