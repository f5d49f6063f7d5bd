#include "ui-kit/UnsavedSettingsNotice.h"

#include "ui-kit/StatusBanner.h"

#include "platform/UserDefaults.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

UnsavedSettingsNotice::UnsavedSettingsNotice(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_defaults(defaults)
{
    setObjectName(QStringLiteral("unsavedSettingsNotice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(0);
    // Made once and handed from banner to banner: a banner's text is set when it is made.
    m_retry = new QPushButton(QStringLiteral("Try Again"), this);
    m_retry->setAccessibleName(QStringLiteral("Try Again"));
    connect(m_retry, &QPushButton::clicked, this, [this] { (void)m_defaults.saveAgain(); });
    connect(&defaults, &UserDefaults::unsavedErrorChanged, this, [this] { render(); });
    render();
}

QString UnsavedSettingsNotice::message() const
{
    return m_banner ? m_banner->message() : QString();
}

void UnsavedSettingsNotice::render()
{
    const auto& error = m_defaults.unsavedError();
    if (m_banner) {
        m_retry->setParent(this);
        delete m_banner;
    }
    if (!error) {
        m_retry->hide();
        hide();
        return;
    }
    m_banner = new StatusBanner(StatusBannerKind::failure, error->message(), std::nullopt, m_retry, this);
    m_retry->show();
    layout()->addWidget(m_banner);
    show();
}

} // namespace quorvel

#include "moc_UnsavedSettingsNotice.cpp"
