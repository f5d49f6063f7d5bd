#include "tools/data-inspector/ValueEditorSheet.h"

#include "platform/ShownName.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace quorvel {

ValueEditorSheet::ValueEditorSheet(Actions actions, QWidget* parent) : QDialog(parent), m_actions(std::move(actions))
{
    setWindowTitle(QStringLiteral("Edit Value"));
    setWindowModality(Qt::WindowModal);

    constexpr int margin = 16;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The sheet's width where there is room for it; beside the toolbar on a small screen the window
    // is made narrower, and the field with it. A least width would cut the field there.
    column->addSpacerItem(
        new QSpacerItem(Theme::roomForText(width) - 2 * margin, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));

    auto* title = new QLabel(QStringLiteral("Edit Value"), this);
    title->setFont(Theme::font(TextStyle::headline));
    column->addWidget(title);
    // The key whose value changes, so that the sheet says what it edits.
    m_key = new WrappingLabel(QString(), this);
    m_key->setFont(Theme::font(TextStyle::caption));
    QPalette keyPalette = m_key->palette();
    keyPalette.setColor(QPalette::WindowText, Theme::color(HierarchicalStyle::secondary, keyPalette));
    m_key->setPalette(keyPalette);
    m_key->hide();
    column->addWidget(m_key);

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Value"));
    m_field->setAccessibleName(QStringLiteral("Value"));
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_actions.onTextChange)
            m_actions.onTextChange(text);
    });
    column->addWidget(m_field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_actions.onApply)
            m_actions.onApply();
    });
}

void ValueEditorSheet::present(const QString& text, const QString& key)
{
    m_key->setText(key);
    m_key->setVisible(!key.isEmpty());
    // A screen reader that lands on the field hears which key it changes, as the line above says.
    m_field->setAccessibleName(key.isEmpty() ? QStringLiteral("Value") : QStringLiteral("Value of ") + shownName(key));
    m_field->setText(text);
    m_field->selectAll();
    m_field->setFocus();
    if (!isVisible())
        open();
}

void ValueEditorSheet::reject()
{
    if (m_actions.onCancel)
        m_actions.onCancel();
    QDialog::reject();
}

} // namespace quorvel

#include "moc_ValueEditorSheet.cpp"
