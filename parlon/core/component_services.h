// SPDX-License-Identifier: MIT
#pragma once

#include "configuration.h"

#include <QLatin1StringView>
#include <QString>

class QObject;
class QWidget;

namespace Parlon {

// The component's name as its messages, captions and events show it.
inline constexpr QLatin1StringView ComponentTitle("ActiveX - Parlon");

// The state every subsystem of a component shares: where it works, how it reports, and the
// error text of the member being called (a member clears it when it starts and leaves it set
// when it fails).
struct ComponentState
{
    Configuration configuration;
    QString errorText;
    bool silentMode = false;
    // The working folder, with a trailing "/".
    QString pathKiv;
};

// Where a subsystem works: the shared state, the interface texts, folders and the clock of the
// component it works for. It tells the user nothing; a subsystem that reports only through
// its own outcomes (the download list) sees no more than this.
class ComponentContext
{
public:
    virtual ~ComponentContext() = default;

    virtual ComponentState &state() = 0;
    // An interface text in the current interface language (InterfaceText numbers).
    virtual QString interfaceText(int n) const = 0;
    // Creates one folder (its parent must exist); shows the system's text on failure.
    virtual bool makeDir(const QString &path) = 0;
    // The system's millisecond tick count, as a signed 32-bit number.
    virtual int tickCount() const = 0;
    // True while a translation runs: errors are then stored rather than shown, and languages
    // the service returns are reported differently from languages a caller gave.
    virtual bool translationRunning() const = 0;

protected:
    ComponentContext() = default;
    ComponentContext(const ComponentContext &) = default;
    ComponentContext &operator=(const ComponentContext &) = default;
};

// What any subsystem may ask of the component it works for. The component implements it; the
// subsystems only see this, so that none of them depends on the component or on another
// subsystem. A subsystem that needs more declares its own interface deriving from this one.
class ComponentServices : public virtual ComponentContext
{
public:
    // The single message-box routine: silent mode, default caption, system-modal bit, owner.
    // Lets pending events run; the component may be gone when it returns (see lifetime()).
    virtual int showMessage(const QString &text, int style, const QString &caption = {}, QWidget *owner = nullptr,
                            bool force = false) = 0;
    // The component object: a QPointer to it tells whether the component still exists after
    // a routine that lets events run.
    virtual QObject *lifetime() = 0;

    // The component's events, raised for the subsystems: SendingInfo, and TranslationDone
    // at the end of a translation, detection or interface switch.
    virtual void raiseSendingInfo(const QString &info, bool isError) = 0;
    virtual void raiseTranslationDone(short percentDone, const QString &info, bool noError, int chars, int words,
                                      int bytesSent, int bytesReceived, int charsPerSecond, int milliseconds,
                                      const QString &detectedLanguage) = 0;

protected:
    ComponentServices() = default;
    ComponentServices(const ComponentServices &) = default;
    ComponentServices &operator=(const ComponentServices &) = default;
};

} // namespace Parlon
