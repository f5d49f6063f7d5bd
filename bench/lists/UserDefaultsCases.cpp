// The UserDefaults editor listing a domain of many keys, against a bare QTreeView of keys and
// values parsed from the same exported property list.
#include "Measure.h"

#include "UserDefaultsTestSupport.h"

#include "tools/user-defaults/UserDefaultsView.h"

#include "platform/PropertyList.h"

#include <QStandardItemModel>
#include <QTimeZone>
#include <QTreeView>

namespace quorvel::bench {
namespace {

// Strings, numbers, switches, dates and small containers, as an app's preferences mix them.
PlistDictionary bigDomain(int count)
{
    PlistDictionary domain;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("setting.%1").arg(i, 5, 10, QLatin1Char('0'));
        switch (i % 5) {
        case 0: domain.insert(key, PlistValue(QStringLiteral("value number %1").arg(i))); break;
        case 1: domain.insert(key, PlistValue(i * 7)); break;
        case 2: domain.insert(key, PlistValue(i % 2 == 0)); break;
        case 3:
            domain.insert(key, PlistValue(PlistDate{QDateTime::fromSecsSinceEpoch(1'790'000'000 + i, QTimeZone::utc())}));
            break;
        default: domain.insert(key, PlistValue(PlistArray{PlistValue(i), PlistValue(QStringLiteral("two"))})); break;
        }
    }
    return domain;
}

struct Editor : test::UserDefaultsModelFixture {
    explicit Editor(int count)
    {
        defaultsTool.domain() = bigDomain(count);
        launchWithTarget();
    }
};

QString plainText(const PlistValue& value)
{
    if (const QString* text = value.string())
        return *text;
    if (const std::int64_t* number = value.integer())
        return QString::number(*number);
    if (const bool* flag = value.boolean())
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("…");
}

Shown showBare(const QByteArray& exported)
{
    auto model = std::make_unique<QStandardItemModel>(0, 2);
    auto view = std::make_unique<QTreeView>();
    view->resize(320, 900);
    bool done = false;
    const Shown shown = measureShow(
        [&] {
            const auto parsed = parsePropertyList(exported);
            if (parsed && parsed->dictionary()) {
                const PlistDictionary& domain = *parsed->dictionary();
                for (const auto& [key, value] : domain.entries())
                    model->appendRow({new QStandardItem(key), new QStandardItem(plainText(value))});
            }
            view->setModel(model.get());
            view->show();
            done = true;
        },
        [&] { return done; });
    view.reset();
    return shown;
}

void UserDefaultsDomain(benchmark::State& state)
{
    const int count = int(state.range(0));
    Editor editor(count);
    const QByteArray exported = *writeXmlPropertyList(PlistValue(editor.defaultsTool.domain()));
    Pair pair;
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        auto* view = new UserDefaultsView(*editor.model, {}, window.get());
        view->resize(320, 900);
        window->resize(320, 900);
        settleFor(100);
        // `defaults export` writes the domain in a child process, off the GUI thread: the stand-in
        // answers with the bytes already written, which the bare view parses too.
        editor.defaultsTool.answers["export"].assign(4, test::exitWith(0, exported));
        const Shown ours = measureShow([&] { window->show(); },
                                       [&] {
                                           return view->content() == UserDefaultsView::Content::list
                                               && view->shownKeys().size() == count;
                                       });
        editor.defaultsTool.answers["export"].clear();
        window.reset();
        settleFor(100);
        pair.add(ours, showBare(exported));
    }
    pair.report(state);
}
BENCHMARK(UserDefaultsDomain)->Arg(1'000)->Arg(5'000)->Arg(20'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel::bench
