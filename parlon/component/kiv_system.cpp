// SPDX-License-Identifier: MIT
// The component's system and shell members: version, locale, user, tick counter, running
// programs and documents, the mail link, the clipboard and the text editor.

#include "kiv.h"
#include "kiv_p.h"
#include "optional_arguments.h"
#include "core/interface_text.h"

#include "desktop/system_services.h"
#include "platform/clipboard.h"
#include "platform/message_boxes.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/system_information.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {


// Longest user name the component accepts.
constexpr qsizetype MaxUserNameLength = 200;

// This returns the text before its first U+0000, or the whole text when there is none. For
// example, "ab\0cd" gives "ab".
QString upToFirstNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

void KivPrivate::run(const QString &command, int windowStyle, bool wait)
{
    // Failures are not reported; the shell records the system's error code.
    Platform::instance()->shell().open(command, {windowStyle, wait});
}

int Kiv::GetVerOS(QString *RetInfo)
{
    const std::optional<SystemInformation::OperatingSystemVersion> version = SystemInformation::operatingSystemVersion();
    // When the version cannot be read, the member returns NotDetected and leaves RetInfo
    // untouched.
    if (!version)
        return NotDetected;
    // RetInfo's current content goes into versionText and is then replaced by the text it returns.
    if (RetInfo) {
        *RetInfo = SystemServices::versionText(*version, *RetInfo, d->interfaceText(InterfaceText::YourOperatingSystemIs),
                                               d->interfaceText(InterfaceText::NotDetected));
    }
    return SystemServices::versionCode(*version);
}

QString Kiv::GetLocalLanguageCountry(bool *bGetCountry, bool *bNativeName)
{
    // A null flag counts as false. Country takes precedence over language, and native picks the
    // native-language form of either.
    const bool country = bGetCountry && *bGetCountry;
    const bool native = bNativeName && *bNativeName;
    if (country)
        return SystemInformation::userCountryName(native);
    return native ? SystemInformation::userNativeLanguageName() : SystemInformation::userLanguageName();
}

QString Kiv::GetNameUser()
{
    const QString name = SystemInformation::userName();
    // A name longer than 200 characters yields an empty string rather than a shortened one.
    return name.size() > MaxUserNameLength ? QString() : name;
}

int Kiv::GetTicCount()
{
    return SystemServices::tickCount(SystemInformation::millisecondsSinceStart());
}

void Kiv::Run(const QString &sCommand, int *WindowStyle, bool *WaitOnReturn)
{
    // An omitted window style means ActivateAndDisplay, and an omitted wait flag means no waiting.
    d->run(sCommand, valueOr(WindowStyle, int(ActivateAndDisplay)), WaitOnReturn && *WaitOnReturn);
}

void Kiv::Contact(QString *eMail, QString *Name, QString *Subject, QString *BodyText, QString *AttachedFile,
                  QString *CC, QString *BCC)
{
    SystemServices::MailLink mail;
    // An empty or omitted address, name or subject falls back to the configured support address,
    // the support name, and title plus a space plus version.
    mail.email = valueOr(eMail);
    if (mail.email.isEmpty())
        mail.email = d->state().configuration.supportEmail;
    mail.name = valueOr(Name);
    if (mail.name.isEmpty())
        mail.name = d->state().configuration.supportName;
    mail.subject = valueOr(Subject);
    if (mail.subject.isEmpty())
        mail.subject = title() + u' ' + version();
    // The values actually used are written back through the given pointers, so the caller learns
    // the defaults that were applied.
    if (eMail)
        *eMail = mail.email;
    if (Name)
        *Name = mail.name;
    if (Subject)
        *Subject = mail.subject;
    // Body, CC and BCC are passed on unchanged, and are empty when omitted.
    mail.body = valueOr(BodyText);
    mail.cc = valueOr(CC);
    mail.bcc = valueOr(BCC);

    const QString attachment = valueOr(AttachedFile);
    if (!attachment.isEmpty()) {
        if (QFileInfo::exists(attachment)) {
            mail.attachment = attachment;
        } else {
            // Without the file the user decides whether to write anyway; silent mode goes on.
            const QPointer<Kiv> alive(this);
            const int answer = d->showMessage(d->interfaceText(InterfaceText::CanNotFindTheFile) + " '"_L1 + attachment + "'."_L1
                                                      + u"\n\n"_s + d->interfaceText(InterfaceText::DoYouWantToContinue),
                                              MessageBoxStyle::YesNo | MessageBoxStyle::IconWarning
                                                      | MessageBoxStyle::DefaultButton2);
            // Yes continues. None also continues, because it is the answer when no box was shown
            // in silent mode. Any other answer abandons the mail.
            if (!alive || (answer != MessageBoxAnswer::Yes && answer != MessageBoxAnswer::None))
                return;
        }
    }
    // The mail link is opened the same way as Run: displayed and not awaited.
    d->run(SystemServices::mailLink(mail), ActivateAndDisplay, false);
}

void Kiv::ClipboardLetTextW(const QString &sText, int *hWnd)
{
    // The window handle is accepted but ignored.
    Q_UNUSED(hWnd) // the clipboard here has no owner window
    Platform::instance()->clipboard().setText(sText);
}

QString Kiv::ClipboardGetTextW(int *hWnd)
{
    Q_UNUSED(hWnd)
    return upToFirstNul(Platform::instance()->clipboard().text());
}

void Kiv::FileOpenInNotepad(QString *sFile)
{
    // An absolute path cannot be taken for an option of the editor.
    const QString file = sFile && !sFile->isEmpty() ? QFileInfo(*sFile).absoluteFilePath() : QString();
    // The editor command is built from the VISUAL and EDITOR variables and the absolute file,
    // which is empty when none was given.
    const SystemServices::Command command = SystemServices::editorCommand(
            qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"), file);
    if (command.program == Shell::opener() && file.isEmpty())
        return; // the opener needs something to open
    // The editor starts activated and displayed, and the call does not wait for it to close.
    Platform::instance()->shell().start(command.program, command.arguments, {ActivateAndDisplay, false});
}

} // namespace Parlon
