#include "ExternalDragWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace quorvel {

ExternalDragWatch::ExternalDragWatch(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ExternalDragWatch::~ExternalDragWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool ExternalDragWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // A drag enters and leaves each native window once, whatever widgets it crosses inside.
        if (qobject_cast<QWindow*>(watched))
            m_isDragOver = true;
        break;
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (qobject_cast<QWindow*>(watched))
            m_isDragOver = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Our own pointer events: no drag of another program is under way, whatever was missed.
        m_isDragOver = false;
        break;
    default:
        break;
    }
    return false;
}

} // namespace quorvel

#include "moc_ExternalDragWatch.cpp"
