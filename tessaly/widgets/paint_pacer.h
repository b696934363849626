#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Paces the repainting of one window: it repaints at most once per interval, however often its
// controls ask to be repainted. A window whose grid or labels change hundreds of times a
// second would otherwise repaint on every turn of the event loop, and painting would take most
// of the time the work itself needs. What the window shows lags its state by at most one
// interval; the first change after a quiet interval is shown on the next turn, as usual.
//
// Only the window's own requests to update are paced: exposing, resizing and repaint() paint
// at once.
class PaintPacer : public QObject
{
    Q_OBJECT

public:
    // The window must be a top-level widget; the pacer is its child.
    explicit PaintPacer(QWidget *window, int intervalMs = 20);

    int interval() const { return m_interval; }
    // Whether a repaint is being held back until the interval has passed.
    bool holding() const { return m_release.isActive(); }
    // How long (in milliseconds) a request to repaint made now would wait: 0 when it would
    // go out at once.
    int untilNextRepaint() const;
    // For one interval from now nothing is held back, and what is held back now goes out on
    // the next turn of the event loop: for the last state of a burst of changes, which no
    // later change would bring to the screen sooner, and for what follows from it a turn or
    // two later (a view lays out resized rows on a timer of its own).
    void repaintSoon();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    QWidget *m_window;
    int m_interval;
    QElapsedTimer m_sinceRepaint;
    QTimer m_release;
    // Set while the held-back request is being delivered, so that it passes the filter.
    bool m_releasing = false;
    // Until when requests pass unpaced (repaintSoon); expired from the start.
    QDeadlineTimer m_unpacedUntil;
};
