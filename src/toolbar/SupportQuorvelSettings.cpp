/*
 * Stacks three wrapped texts of decreasing emphasis above one button, with makeLabel giving each
 * text its font and colour. The constructor does all the building; after that the pane acts only
 * on a click, which looks up the support page and hands its address to the environment.
 */
#include "toolbar/SupportQuorvelSettings.h"

#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarSymbol.h"

#include "ui-kit/SupportPage.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {
namespace {

QLabel* makeLabel(const QString& text, TextStyle style, FontWeight weight, HierarchicalStyle level, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(style, weight));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    // The colour is worked out from the parent's palette as it is now and fixed on the label, so
    // the parent must already carry its colours; a later palette change there does not recolour
    // the text.
    palette.setColor(QPalette::WindowText, Theme::color(level, parent->palette()));
    label->setPalette(palette);
    return label;
}

} // namespace

SupportQuorvelSettings::SupportQuorvelSettings(ToolbarEnvironment& environment, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("supportQuorvelSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeLabel(QStringLiteral("Support Quorvel"), TextStyle::subheadline, FontWeight::semibold,
                                HierarchicalStyle::primary, this));
    column->addWidget(makeLabel(QStringLiteral("If Quorvel saves you time, you can support its continued development."),
                                TextStyle::caption, FontWeight::regular, HierarchicalStyle::secondary, this));
    column->addWidget(makeLabel(QStringLiteral("Support is completely optional and doesn't unlock any features."),
                                TextStyle::caption2, FontWeight::regular, HierarchicalStyle::secondary, this));
    column->addSpacing(2);

    m_button =
        new QPushButton(SymbolTable::icon(QStringLiteral("cup.and.saucer"), 14, palette().color(QPalette::ButtonText)),
                        QStringLiteral("Support Quorvel"), this);
    m_button->setObjectName(QStringLiteral("supportQuorvel"));
    m_button->setFont(Theme::font(TextStyle::caption));
    const std::optional<QUrl>& url = supportPageURL();
    // The tool tip is set once, from the address known now, and shows just its host; a click asks
    // for the page again.
    m_button->setToolTip(url ? QStringLiteral("Opens %1 in your default browser").arg(url->host())
                             : QStringLiteral("Opens the donation site in your default browser"));
    // Without a support page the button stays enabled and does nothing.
    connect(m_button, &QPushButton::clicked, this, [&environment] {
        // The lambda holds the environment by reference, so the environment must outlive this
        // pane; with this as context, the connection ends with the pane.
        if (const std::optional<QUrl>& page = supportPageURL())
            environment.openExternalURL(*page);
    });
    column->addWidget(m_button, 0, Qt::AlignLeft);
}

} // namespace quorvel

#include "moc_SupportQuorvelSettings.cpp"
