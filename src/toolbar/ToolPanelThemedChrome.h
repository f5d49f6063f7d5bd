#pragma once

#include "toolbar/QuorvelPanelTheme.h"

#include <QPointer>
#include <QWidget>

namespace quorvel {

// Wraps a header and a content view in a panel theme: the backdrop with its tint, the header band,
// the divider, the rounded outline with its border, the accent, and the dark appearance when the
// theme forces it. It adds no space around its parts and takes the size they ask for.
//
// The panels' widgets take their colours from their parent when they are made, so the header and
// the content are made inside their slots, which already carry the chrome's appearance.
class ToolPanelThemedChrome : public QWidget {
    Q_OBJECT
public:
    explicit ToolPanelThemedChrome(const QuorvelPanelTheme& theme, QWidget* parent = nullptr);

    const QuorvelPanelTheme& theme() const { return m_theme; }
    // The parents to make the header and the content in.
    QWidget* headerSlot() const { return m_headerSlot; }
    QWidget* contentSlot() const { return m_contentSlot; }
    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    // Replace the header or the content; the old one is deleted.
    void setHeader(QWidget* header);
    void setContent(QWidget* content);
    QWidget* divider() const { return m_divider; }
    // Whether the chrome draws in the dark appearance, and whether its header does.
    bool isDark() const;
    bool headerIsDark() const;
    bool drawsBorder() const { return m_theme.borderColor.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QuorvelPanelTheme m_theme;
    QWidget* m_headerSlot = nullptr;
    QWidget* m_contentSlot = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_content;
    QWidget* m_divider = nullptr;
    QWidget* m_border = nullptr;
};

} // namespace quorvel
