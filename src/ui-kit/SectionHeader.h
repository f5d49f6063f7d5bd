#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <optional>

namespace quorvel {

// The title row of a tool panel's section: a title, an optional detail line and trailing content.
// Where the title and the trailing content do not fit side by side, the trailing content goes on a
// line of its own below the title, so that neither is cut; the detail wraps.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, std::optional<QString> detail = std::nullopt, QWidget* trailing = nullptr,
                  QWidget* parent = nullptr);

    QString title() const { return m_title->text(); }
    std::optional<QString> detail() const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QWidget* trailing() const { return m_trailing; }
    // Whether the trailing content is below the title now.
    bool isTrailingBelow() const { return m_trailingBelow; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int sideBySideWidth() const;
    void placeTrailing(bool below);

    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_below = nullptr;
    bool m_trailingBelow = false;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QWidget* m_trailing = nullptr;
};

} // namespace quorvel
