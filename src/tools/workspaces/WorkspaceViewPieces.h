#pragma once

#include "ui-kit/Theme.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace quorvel::WorkspaceViewPieces {

// A symbol and a text on one line; the text label is named `textName` for tests and accessibility.
QWidget* symbolLine(const QString& symbolName, const QString& content, const QFont& font, const QColor& color,
                    bool wraps, QWidget* parent);
// A frameless text button in a colour of its own.
QPushButton* plainButton(const QString& title, const QColor& color, const QFont& font, std::function<void()> action,
                         QWidget* parent);
// A bordered button; `prominent` fills it with the accent colour.
QPushButton* borderedButton(const QString& title, bool prominent, const QFont& font, std::function<void()> action,
                            QWidget* parent);
// A rounded rectangle painted behind its children: a fill of the given colour at the given opacity
// and, when `border` is set, a 1 pt line inside its edge. Painted rather than styled, so the
// children keep the panel's own look.
class RoundedBackground : public QWidget {
public:
    struct Look {
        std::function<QColor(const QWidget*)> fill{};
        qreal radius = 6;
        std::function<QColor(const QWidget*)> border{}; // none when empty
    };
    RoundedBackground(Look look, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// The rounded card every row stands on: the secondary colour at 6 % behind an 8 pt inset.
QWidget* card(QWidget* parent, QBoxLayout** column);
QColor named(NamedColor name, const QWidget* widget);

} // namespace quorvel::WorkspaceViewPieces
