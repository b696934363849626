#include "paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

// A widget's update() marks it dirty and posts one update request to its window; the window
// repaints every dirty part when that request arrives, and no further request is posted until
// then. Holding the request back therefore gathers every update of the interval into one
// repaint, and nothing is lost: the parts stay marked dirty until the request is delivered.

PaintPacer::PaintPacer(QWidget *window, int intervalMs)
    : QObject(window)
    , m_window(window)
    , m_interval(qMax(1, intervalMs))
{
    m_release.setSingleShot(true);
    m_release.setTimerType(Qt::PreciseTimer);
    connect(&m_release, &QTimer::timeout, this, &PaintPacer::release);
    window->installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_releasing)
        return QObject::eventFilter(watched, event);
    if (m_release.isActive())
        return true; // already held back; the release repaints it too
    if (m_unpacedUntil.hasExpired() && m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < m_interval) {
        m_release.start(int(m_interval - m_sinceRepaint.elapsed()));
        return true;
    }
    m_sinceRepaint.start();
    return QObject::eventFilter(watched, event);
}

int PaintPacer::untilNextRepaint() const
{
    if (m_release.isActive())
        return qMax(0, m_release.remainingTime());
    if (!m_unpacedUntil.hasExpired() || !m_sinceRepaint.isValid())
        return 0;
    return int(qMax<qint64>(0, m_interval - m_sinceRepaint.elapsed()));
}

void PaintPacer::repaintSoon()
{
    m_unpacedUntil.setRemainingTime(m_interval, Qt::PreciseTimer);
    // A held-back request is released on the next turn rather than at once: the caller may be
    // in the middle of changes that belong to the same picture.
    if (m_release.isActive())
        m_release.start(0);
}

void PaintPacer::release()
{
    m_sinceRepaint.start();
    QEvent request(QEvent::UpdateRequest);
    m_releasing = true;
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}
