/*
 * Keeps one view in a layout without margins, so the host's size hint is the view's.
 */
#include "EdgeToolbarSizer.h"

#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

EdgeToolbarSizer::EdgeToolbarSizer() : m_host(std::make_unique<QWidget>())
{
    auto* layout = new QVBoxLayout(m_host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

EdgeToolbarSizer::~EdgeToolbarSizer() = default;

void EdgeToolbarSizer::setRootView(QWidget* view)
{
    // Setting the same view again would otherwise delete it and add a dangling pointer.
    if (m_view == view)
        return;
    delete m_view;
    m_view = view;
    if (m_view)
        m_host->layout()->addWidget(m_view);
}

QSize EdgeToolbarSizer::fittingSize() const
{
    m_host->layout()->invalidate();
    m_host->layout()->activate();
    // An invalid hint of -1 by -1 becomes 0 by 0.
    return m_host->sizeHint().expandedTo(QSize(0, 0));
}

} // namespace quorvel
