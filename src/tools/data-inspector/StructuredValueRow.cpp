#include "tools/data-inspector/StructuredValueRow.h"

#include "platform/Overloaded.h"

#include "tools/data-inspector/ElidedTextLabel.h"
#include "tools/data-inspector/NumberText.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QToolButton* symbolButton(const QString& symbol, qreal size, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(SymbolTable::icon(symbol, qRound(size), color));
    button->setIconSize(QSize(qRound(size), qRound(size)));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    return button;
}

QFont monospaced(qreal pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(pixelSize));
    return font;
}

} // namespace

StructuredValueRow::StructuredValueRow(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    if (!m_options.collapsed)
        m_options.collapsed = std::make_shared<QSet<QString>>();
    m_expanded = !m_options.collapsed->contains(pathText(m_options.path));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    column->addLayout(line);
    if (m_options.depth > 0)
        line->addSpacing(m_options.depth * indentPerLevel - line->spacing());
    const QColor primary = Theme::color(HierarchicalStyle::primary, palette());
    const StructuredValue& value = m_options.value;
    if (value.isContainer()) {
        m_disclosure = symbolButton(QStringLiteral("chevron.down"), 9, primary, this);
        m_disclosure->setFixedSize(9, 9);
        connect(m_disclosure, &QToolButton::clicked, this, &StructuredValueRow::toggleExpanded);
        line->addWidget(m_disclosure);
    } else {
        line->addSpacing(9);
    }
    line->addWidget(label(m_options.key, Theme::systemFont(11, FontWeight::medium), primary, this));
    line->addWidget(label(typeName(value), Theme::font(TextStyle::caption2),
                          Theme::color(HierarchicalStyle::tertiary, palette()), this));
    line->addStretch(1);
    line->addSpacing(4 - line->spacing());
    auto* text = new ElidedTextLabel(valueText(value), this);
    text->setFont(monospaced(11));
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::WindowText, Theme::color(HierarchicalStyle::secondary, palette()));
    text->setPalette(textPalette);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(text, 0);
    if (offersEdit(value, m_options.editable)) {
        auto* pencil =
            symbolButton(QStringLiteral("pencil"), 10, Theme::color(HierarchicalStyle::secondary, palette()), this);
        pencil->setToolTip(QStringLiteral("Edit Value"));
        pencil->setAccessibleName(QStringLiteral("Edit ") + m_options.key);
        connect(pencil, &QToolButton::clicked, this, [this] {
            if (m_options.onEdit)
                m_options.onEdit(m_options.path, m_options.value);
        });
        line->addWidget(pencil);
    }

    if (value.isContainer()) {
        m_childArea = new QWidget(this);
        auto* children = new QVBoxLayout(m_childArea);
        children->setContentsMargins(0, 0, 0, 0);
        children->setSpacing(2);
        const auto addChild = [&](QString key, const StructuredValue& child, StructuredValuePathComponent step) {
            StructuredValue::Path path = m_options.path;
            path.push_back(std::move(step));
            auto* row = new StructuredValueRow(Options{.key = std::move(key),
                                                       .value = child,
                                                       .depth = m_options.depth + 1,
                                                       .path = std::move(path),
                                                       .searchText = m_options.searchText,
                                                       .editable = m_options.editable,
                                                       .onEdit = m_options.onEdit,
                                                       .collapsed = m_options.collapsed},
                                               m_childArea);
            children->addWidget(row);
            m_children.append(row);
        };
        if (const StructuredValue::Array* elements = value.asArray()) {
            for (std::size_t i = 0; i < elements->size(); ++i)
                addChild(u'[' + QString::number(i) + u']', (*elements)[i],
                         StructuredValuePathComponent::index(std::int64_t(i)));
        } else {
            for (const StructuredValuePair& pair : *value.asDictionary())
                addChild(pair.key, pair.value, StructuredValuePathComponent::key(pair.key));
        }
        column->addWidget(m_childArea);
    }
    applyExpansion();
    setSearchText(m_options.searchText);
}

void StructuredValueRow::setSearchText(const QString& searchText)
{
    m_options.searchText = searchText;
    m_matches = isVisible(m_options.key, m_options.value, searchText);
    // A root row not yet placed anywhere must not show itself as a window.
    if (parentWidget() || !m_matches)
        setVisible(m_matches);
    for (StructuredValueRow* child : m_children)
        child->setSearchText(searchText);
}

void StructuredValueRow::toggleExpanded()
{
    if (!m_options.value.isContainer())
        return;
    m_expanded = !m_expanded;
    const QString place = pathText(m_options.path);
    if (m_expanded)
        m_options.collapsed->remove(place);
    else
        m_options.collapsed->insert(place);
    applyExpansion();
}

void StructuredValueRow::applyExpansion()
{
    if (!m_disclosure)
        return;
    const QColor primary = Theme::color(HierarchicalStyle::primary, palette());
    m_disclosure->setIcon(
        SymbolTable::icon(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 9, primary));
    m_disclosure->setAccessibleName((m_expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand "))
                                    + m_options.key);
    m_childArea->setVisible(m_expanded);
}

QString StructuredValueRow::typeName(const StructuredValue& value)
{
    switch (value.kind()) {
    case StructuredValue::Kind::string:
        return QStringLiteral("String");
    case StructuredValue::Kind::integer:
    case StructuredValue::Kind::real:
        return QStringLiteral("Number");
    case StructuredValue::Kind::boolean:
        return QStringLiteral("Boolean");
    case StructuredValue::Kind::date:
        return QStringLiteral("Date");
    case StructuredValue::Kind::data:
        return QStringLiteral("Data");
    case StructuredValue::Kind::array:
        return QStringLiteral("Array");
    case StructuredValue::Kind::dictionary:
        return QStringLiteral("Dictionary");
    case StructuredValue::Kind::null:
        return QStringLiteral("Null");
    }
    return {};
}

QString StructuredValueRow::valueText(const StructuredValue& value)
{
    return std::visit(
        Overloaded{
            [](const QString& v) { return v; },
            [](std::int64_t v) { return QString::number(v); },
            [](double v) { return NumberText::doubleText(v); },
            [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); },
            [](const QDateTime& v) { return QLocale().toString(v.toLocalTime(), QLocale::ShortFormat); },
            [](const QByteArray& v) { return QString::number(v.size()) + QStringLiteral(" bytes"); },
            [](const StructuredValue::Array& v) { return QString::number(v.size()) + QStringLiteral(" items"); },
            [](const StructuredValue::Dictionary& v) { return QString::number(v.size()) + QStringLiteral(" keys"); },
            [](const StructuredValue::Null&) { return QStringLiteral("null"); },
        },
        value.storage());
}

bool StructuredValueRow::isVisible(const QString& key, const StructuredValue& value, const QString& searchText)
{
    if (searchText.isEmpty())
        return true;
    if (key.contains(searchText, Qt::CaseInsensitive))
        return true;
    if (valueText(value).contains(searchText, Qt::CaseInsensitive))
        return true;
    return value.isContainer() && keyScan(value, searchText);
}

bool StructuredValueRow::keyScan(const StructuredValue& value, const QString& searchText)
{
    if (const StructuredValue::Array* elements = value.asArray()) {
        for (const StructuredValue& element : *elements)
            if (keyScan(element, searchText))
                return true;
        return false;
    }
    if (const StructuredValue::Dictionary* pairs = value.asDictionary()) {
        for (const StructuredValuePair& pair : *pairs)
            if (pair.key.contains(searchText, Qt::CaseInsensitive) || keyScan(pair.value, searchText))
                return true;
    }
    return false;
}

bool StructuredValueRow::offersEdit(const StructuredValue& value, bool editable)
{
    using K = StructuredValue::Kind;
    return editable
        && (value.kind() == K::string || value.kind() == K::integer || value.kind() == K::real
            || value.kind() == K::boolean);
}

} // namespace quorvel
