// SPDX-License-Identifier: MIT
#include "platform.h"

#include "clipboard.h"
#include "desktop_shell.h"
#include "qt_dialogs.h"
#include "qt_message_boxes.h"
#include "scripted_dialogs.h"
#include "scripted_message_boxes.h"
#include "scripted_shell.h"
#include "audio/audio_output.h"
#include "audio/media_commands.h"
#include "audio/speech_engine.h"
#include "audio/voice.h"

#include <QApplication>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace Parlon {

Platform *Platform::instance()
{
    // The instance is made on the first call and never deleted. Its constructor decides, through
    // choose(), whether the scripted or the desktop services are handed out.
    static Platform *platform = new Platform; // lives as long as the plugin is loaded
    return platform;
}

// The scripted services are built up front, each with a callback that turns a request it answered
// into a signal, so a script can see what would have been shown. The desktop services are made
// only on first use.
Platform::Platform()
    : m_scriptedBoxes(std::make_unique<ScriptedMessageBoxes>(
              [this](const MessageBoxRequest &request, int answer) {
                  Q_EMIT messageBoxShown(request.style, request.text, request.caption, answer);
              }))
    , m_scriptedDialogs(std::make_unique<ScriptedDialogs>(
              [this](const FileDialogRequest &request, const QString &answer) {
                  // Each filter adds two entries, its description and then its patterns joined by
                  // semicolons. For example, "Images" with "*.png" and "*.jpg" adds "Images" and
                  // "*.png;*.jpg".
                  QStringList filters;
                  for (const FileFilter &filter : request.filters)
                      filters << filter.description << filter.patterns.join(u';');
                  Q_EMIT dialogShown(Dialogs::kindName(request.kind), request.title, request.directory,
                                     request.fileName, filters, request.defaultSuffix, request.flags, answer);
              }))
    , m_scriptedShell(std::make_unique<ScriptedShell>([this](const ScriptedShell::Request &request) {
          // An empty program means a target to open rather than a program to start, so the two
          // cases go out as different signals.
          if (request.program.isEmpty())
              Q_EMIT shellOpened(request.target, request.options.windowStyle, request.options.wait);
          else
              Q_EMIT shellStarted(request.program, request.arguments, request.options.windowStyle, request.options.wait);
      }))
    , m_scriptedClipboard(std::make_unique<ScriptedClipboard>())
{
    choose();
}

Platform::~Platform() = default;

void Platform::choose()
{
    // Setting PARLON_PLATFORM to "scripted" or "desktop" forces boxes, dialogs, shell and
    // clipboard alike. Any other value falls through to detection.
    const QByteArray forced = qgetenv("PARLON_PLATFORM");
    if (forced == "scripted" || forced == "desktop") {
        m_scripted = m_shellScripted = m_clipboardScripted = forced == "scripted";
        return;
    }
    // Boxes and dialogs are scripted without a QApplication, or when Qt runs on the offscreen or
    // minimal platform plugin. The shell stays desktop unless forced. The clipboard is scripted
    // only when there is no QGuiApplication at all.
    const bool widgets = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    const QString qpa = widgets ? QGuiApplication::platformName() : QString();
    m_scripted = !widgets || qpa == "offscreen"_L1 || qpa == "minimal"_L1;
    m_shellScripted = false;
    m_clipboardScripted = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr;
}

// Only boxes and dialogs follow this switch; the shell and the clipboard keep the choice made at
// construction.
void Platform::setScripted(bool scripted)
{
    m_scripted = scripted;
}

MessageBoxes &Platform::messageBoxes()
{
    if (m_scripted)
        return *m_scriptedBoxes;
    // The desktop implementation is made on first use and kept, even if m_scripted is later
    // switched back and forth.
    if (!m_desktopBoxes)
        m_desktopBoxes = std::make_unique<QtMessageBoxes>();
    return *m_desktopBoxes;
}

Dialogs &Platform::dialogs()
{
    if (m_scripted)
        return *m_scriptedDialogs;
    if (!m_desktopDialogs)
        m_desktopDialogs = std::make_unique<QtDialogs>();
    return *m_desktopDialogs;
}

Shell &Platform::shell()
{
    if (m_shellScripted)
        return *m_scriptedShell;
    if (!m_desktopShell)
        m_desktopShell = std::make_unique<DesktopShell>();
    return *m_desktopShell;
}

Clipboard &Platform::clipboard()
{
    if (m_clipboardScripted)
        return *m_scriptedClipboard;
    if (!m_desktopClipboard)
        m_desktopClipboard = std::make_unique<QtClipboard>();
    return *m_desktopClipboard;
}

AudioOutput &Platform::audioOutput()
{
    if (!m_audioOutput) {
        // The factory is handed to the deferred output rather than called here. PARLON_AUDIO set
        // to "null" gives a null output paced at the real rate, and "null-unpaced" gives one that
        // is not paced.
        m_audioOutput = createDeferredAudioOutput([]() -> std::unique_ptr<AudioOutput> {
            const QByteArray forced = qgetenv("PARLON_AUDIO");
            if (forced == "null")
                return createNullAudioOutput(true);
            if (forced == "null-unpaced")
                return createNullAudioOutput(false);
            // Without a device (a server, a build machine) the deferred output plays to the
            // null output at the real rate.
            return createDeviceAudioOutput();
        });
    }
    return *m_audioOutput;
}

QString Platform::audioOutputName()
{
    return audioOutput().name();
}

void Platform::setAudioOutput(std::unique_ptr<AudioOutput> output)
{
    // The old output is kept alive rather than destroyed, so references handed out earlier by
    // audioOutput() stay valid.
    if (m_audioOutput)
        m_retiredAudioOutputs.push_back(std::move(m_audioOutput));
    m_audioOutput = std::move(output);
    // Media commands that already exist are moved to the new output. Ones made later pick it up
    // through audioOutput().
    if (m_mediaCommands)
        m_mediaCommands->setOutput(*m_audioOutput);
}

SpeechEngine &Platform::speechEngine()
{
    if (!m_speechEngine)
        m_speechEngine = std::make_unique<SpeechEngine>();
    return *m_speechEngine;
}

std::unique_ptr<Voice> Platform::createVoice()
{
    // The synthesiser may still be starting; a voice made meanwhile speaks once it has.
    if (speechEngine().isKnownUnavailable())
        return nullptr;
    // The voice is built on the shared engine and on the current audio output, which is created
    // here if it does not exist yet.
    return std::make_unique<Voice>(speechEngine(), audioOutput());
}

MediaCommands &Platform::mediaCommands()
{
    if (!m_mediaCommands)
        m_mediaCommands = std::make_unique<MediaCommands>(audioOutput());
    return *m_mediaCommands;
}

void Platform::setMessageBoxAnswers(const QVariantList &answers)
{
    QList<int> list;
    // Each answer is converted with toInt, so a value that is not numeric becomes 0.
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

void Platform::setDialogAnswers(const QStringList &answers)
{
    m_scriptedDialogs->setAnswers(answers);
}

QStringList Platform::pendingDialogAnswers() const
{
    return m_scriptedDialogs->pendingAnswers();
}

} // namespace Parlon
