#pragma once

#include <QLabel>
#include <QWidget>

#include <optional>

namespace quorvel {

// The title row of a tool panel's section: a title, an optional detail line and trailing content.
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

private:
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QWidget* m_trailing = nullptr;
};

} // namespace quorvel
