#pragma once

#include <QObject>
#include <QVariantList>

#include <memory>

namespace Parlon {

class MessageBoxes;
class ScriptedMessageBoxes;

// The one place that chooses how platform facilities are provided: by the toolkit in a
// desktop host, or scripted (answers given in advance, every box reported through a signal)
// in tests, in the command-line host and wherever there is no display. Hosts reach this
// object by name through the plugin's factory.
//
// The choice is made on first use: PARLON_PLATFORM=scripted|desktop when set, otherwise
// desktop exactly when a widget application runs on a real display.
class Platform : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool scripted READ isScripted WRITE setScripted)

public:
    static Platform *instance();
    ~Platform() override;

    bool isScripted() const { return m_scripted; }
    void setScripted(bool scripted);

    MessageBoxes &messageBoxes();

    // Answers for the next scripted message boxes, in order (2 Cancel, 4 Retry, 6 Yes, 7 No...).
    Q_INVOKABLE void setMessageBoxAnswers(const QVariantList &answers);
    Q_INVOKABLE QVariantList pendingMessageBoxAnswers() const;

Q_SIGNALS:
    // A scripted box was "shown" with this style, text and caption and given this answer.
    void messageBoxShown(int style, const QString &text, const QString &caption, int answer);

private:
    Platform();
    void choose();

    bool m_scripted = true;
    std::unique_ptr<MessageBoxes> m_desktopBoxes;
    std::unique_ptr<ScriptedMessageBoxes> m_scriptedBoxes;
};

} // namespace Parlon
