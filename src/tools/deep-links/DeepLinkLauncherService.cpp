/*
 * Checks typed text, runs simctl to open it and turns the outcome into a result or a
 * DeepLinkError. A link passes through validate first, and the ValidatedDeepLink made there is
 * what open takes. After its booted check, open hands over to openWith, which awaits the child and
 * sorts its ending. redactQueryValues cleans the URL out of simctl's own message before that
 * becomes an error text.
 */
#include "tools/deep-links/DeepLinkLauncherService.h"

#include "tools/deep-links/URIReference.h"

#include "platform/StrictUtf8.h"

#include <algorithm>

namespace quorvel {
namespace {

using OpenError = DeepLinkError;

// Takes everything by value: the service may be gone by the time the child ends.
QCoro::Task<DeepLinkLauncherService::OpenResult> openWith(SimctlClient simctl, ValidatedDeepLink link,
                                                          QString simulatorUDID, std::stop_token stop)
{
    // `simctl` and this task both live in the coroutine's frame, so they last until the await
    // below is done.
    auto running = simctl.run({QStringLiteral("openurl"), simulatorUDID, link.urlString}, stop);
    const ProcessRunner::Result result = co_await running;
    // Without a result there is no exit status to judge: the run itself failed, and its message is
    // passed on.
    if (!result)
        co_return std::unexpected(OpenError::SimctlFailed{result.error().message()});
    if (result->succeeded())
        co_return DeepLinkLaunchResult{link.urlString, simulatorUDID};

    // A signal number is no exit status: say what happened instead.
    if (result->terminatedBySignal)
        co_return std::unexpected(OpenError::SimctlFailed{QStringLiteral("simctl terminated by signal ")
                                                  + QString::number(result->terminationStatus) + u'.'});
    if (result->terminationStatus == DeepLinkLauncherService::noHandlerStatus)
        co_return std::unexpected(OpenError::NoHandler{});
    // Output that is not valid UTF-8 counts as empty, which leads to the plain status message
    // below.
    QString diagnostic = strictUtf8(result->stderrData).value_or(QString()).trimmed();
    diagnostic.replace(link.urlString, DeepLinkLauncherService::redactQueryValues(link.urlString), Qt::CaseSensitive);
    if (diagnostic.isEmpty())
        co_return std::unexpected(OpenError::SimctlFailed{QStringLiteral("simctl exited with status ")
                                                  + QString::number(result->terminationStatus) + u'.'});
    co_return std::unexpected(OpenError::SimctlFailed{diagnostic});
}

} // namespace

// The first check that fails decides the error: "a b" is malformed because of its space, though it
// has no scheme either.
std::expected<ValidatedDeepLink, DeepLinkError> DeepLinkLauncherService::validate(const QString& text)
{
    // QString::trimmed and QChar::isSpace take exactly the separators, tab to carriage return
    // and U+0085.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(OpenError::EmptyURL{});
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }))
        return std::unexpected(OpenError::MalformedURL{});
    const std::optional<URIReference> parsed = URIReference::parse(trimmed);
    if (!parsed)
        return std::unexpected(OpenError::MalformedURL{});
    // A relative reference such as "score/123" fits the syntax and fails only here.
    if (!parsed->scheme || parsed->scheme->isEmpty())
        return std::unexpected(OpenError::MissingScheme{});
    const QString scheme = *parsed->scheme;
    const QString lowered = scheme.toLower();
    if (lowered == QLatin1String("http"))
        return ValidatedDeepLink{trimmed, DeepLinkKind::Http{}};
    if (lowered == QLatin1String("https"))
        return ValidatedDeepLink{trimmed, DeepLinkKind::Https{}};
    return ValidatedDeepLink{trimmed, DeepLinkKind::Custom{scheme}};
}

QCoro::Task<DeepLinkLauncherService::OpenResult> DeepLinkLauncherService::open(ValidatedDeepLink link,
                                                                               QString simulatorUDID,
                                                                               bool simulatorIsBooted,
                                                                               std::stop_token stop) const
{
    if (!simulatorIsBooted)
        co_return std::unexpected(OpenError::SimulatorNotBooted{});
    // m_simctl is copied into openWith before anything is awaited, so `this` is not used while the
    // child runs.
    auto opening = openWith(m_simctl, std::move(link), std::move(simulatorUDID), std::move(stop));
    co_return co_await opening;
}

QString DeepLinkLauncherService::redactQueryValues(const QString& url)
{
    const qsizetype question = url.indexOf(u'?');
    if (question < 0)
        return url;
    const QString kept = url.left(question);
    const QString afterQuestion = url.mid(question + 1);
    const qsizetype hash = afterQuestion.indexOf(u'#');
    const QString query = hash < 0 ? afterQuestion : afterQuestion.left(hash);
    const QString fragment = hash < 0 ? QString() : afterQuestion.mid(hash);

    QStringList pieces = query.split(u'&', Qt::KeepEmptyParts);
    for (QString& piece : pieces) {
        // The cut comes after the first '=', so "t=a=b" becomes "t="; a piece without '=' stays
        // whole.
        const qsizetype equals = piece.indexOf(u'=');
        if (equals >= 0)
            piece.truncate(equals + 1);
    }
    return kept + u'?' + pieces.join(u'&') + fragment;
}

} // namespace quorvel
