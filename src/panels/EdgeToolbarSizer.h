#pragma once

#include <QSize>

#include <memory>

class QWidget;

namespace quorvel {

// Measures the toolbar column off screen: a host widget that is never shown, whose natural size is
// the column's. Main thread only.
class EdgeToolbarSizer {
public:
    EdgeToolbarSizer();
    ~EdgeToolbarSizer();
    EdgeToolbarSizer(const EdgeToolbarSizer&) = delete;
    EdgeToolbarSizer& operator=(const EdgeToolbarSizer&) = delete;

    // Replaces the measured view; the host owns it.
    void setRootView(QWidget* view);
    QWidget* host() const { return m_host.get(); }
    // The natural size of the measured view, in points.
    QSize fittingSize() const;

private:
    std::unique_ptr<QWidget> m_host;
    QWidget* m_view = nullptr;
};

} // namespace quorvel
