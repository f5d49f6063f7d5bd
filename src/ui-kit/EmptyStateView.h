#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

enum class EmptyStateKind { empty, unavailable, error };

struct EmptyStateAction {
    QString title;
    std::function<void()> perform;
};

// The placeholder a panel shows instead of its content: a symbol, a title, an optional message
// and an optional action.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(EmptyStateKind kind, const QString& title, std::optional<QString> message = std::nullopt,
                   std::optional<QString> systemImage = std::nullopt,
                   std::optional<EmptyStateAction> action = std::nullopt, QWidget* parent = nullptr);

    EmptyStateKind kind() const { return m_kind; }
    QString title() const { return m_title->text(); }
    std::optional<QString> message() const;
    // The symbol shown: the given one, else the kind's own.
    QString shownSymbol() const { return m_symbolName; }
    QColor symbolColor() const;
    QPushButton* actionButton() const { return m_button; }
    // Holds the keyboard in place of the list it stands for (a folder with nothing in it), so that
    // the list's keys still act; ringed while it has it.
    void takeKeyboardInPlaceOfList();

    static QString defaultSymbol(EmptyStateKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EmptyStateKind m_kind;
    QString m_symbolName;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_button = nullptr;
    std::function<void()> m_perform;
};

} // namespace quorvel
