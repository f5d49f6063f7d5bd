#pragma once

#include <QLabel>
#include <QWidget>

#include <optional>

namespace quorvel {

class WordWrapLabel;

enum class StatusBannerKind { progress, success, info, warning, failure };

// The line where an operation reports how it went: an indicator, a message, an optional detail
// and trailing content. Read out as one element: "<prefix>: <message>".
class StatusBanner : public QWidget {
    Q_OBJECT
public:
    StatusBanner(StatusBannerKind kind, const QString& message, std::optional<QString> detail = std::nullopt,
                 QWidget* trailing = nullptr, QWidget* parent = nullptr);

    StatusBannerKind kind() const { return m_kind; }
    QString message() const;
    std::optional<QString> detail() const;
    // The symbol of the indicator; none for progress, which shows a progress indicator.
    std::optional<QString> indicatorSymbol() const { return indicatorSymbol(m_kind); }
    QWidget* indicator() const { return m_indicator; }
    bool hasBackground() const;

    static std::optional<QString> indicatorSymbol(StatusBannerKind kind);
    static QString accessibilityPrefix(StatusBannerKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> kindColor() const;

    StatusBannerKind m_kind;
    QWidget* m_indicator = nullptr;
    WordWrapLabel* m_message = nullptr;
    WordWrapLabel* m_detail = nullptr;
};

} // namespace quorvel
