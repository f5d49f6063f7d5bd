#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeToolDrag.h"
#include "toolbar/EdgeToolbarState.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

// The container of an island's content that lets a tool dragged out of the column be pinned to
// Quick Access: it names its space "IslandPanel", follows the dragged tool, tells the state whether
// the drag is over the toolbar, works out the verdict to show over the drop area, draws a preview
// under the pointer, and on release asks the state to pin the tool. Main thread only.
class QuickActionDragHost : public QWidget {
    Q_OBJECT
public:
    static inline const QString coordinateSpace = QStringLiteral("IslandPanel");
    using DropArea = std::function<Rect(Size)>;
    using Verdict = EdgeToolbarState::QuickActionDropVerdict;

    QuickActionDragHost(EdgeToolbarState& review, bool isOpen, DropArea dropArea, QWidget* parent = nullptr);
    ~QuickActionDragHost() override;

    // The island's content; it fills the host.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The tool drag to hand to the column, reporting in the host's space.
    EdgeToolDrag toolDrag();
    // The verdict to show now: none unless a tool is dragged and the pointer is over the drop area.
    std::optional<Verdict> dropVerdict() const { return m_verdict; }

    bool isOpen() const { return m_isOpen; }
    void setOpen(bool isOpen);
    Size panelSize() const { return Size{double(width()), double(height())}; }
    std::optional<Point> dragLocation() const { return m_dragLocation; }
    Rect dropArea() const { return m_dropArea(panelSize()); }
    // The floating preview of the dragged tool, while one is drawn.
    QWidget* dragPreview() const;

    // Whether the primary button is down; the desktop's by default.
    void setPrimaryButtonReader(std::function<bool()> reader) { m_primaryButtonDown = std::move(reader); }

signals:
    void dropVerdictChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void changed(EdgeTool tool, Point point);
    void ended(EdgeTool tool, Point point);
    void finished(EdgeTool tool);
    void setDragLocation(std::optional<Point> location);
    void renderVerdict();
    void renderPreview();
    void hoverMoved();

    EdgeToolbarState& m_review;
    bool m_isOpen;
    DropArea m_dropArea;
    QPointer<QWidget> m_content;
    QWidget* m_preview = nullptr;
    std::optional<Point> m_dragLocation;
    std::optional<Verdict> m_verdict;
    std::function<bool()> m_primaryButtonDown;
};

} // namespace quorvel
