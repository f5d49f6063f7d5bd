// The UserDefaults editor with a domain of many keys, against a bare QTreeView of keys and values
// parsed from the same exported property list.
//
// UserDefaultsDomain/N  the panel opened on a domain of N keys, to every row listed.
// UserDefaultsActions   what a person does on the full list of 20,001 keys, each action from its
//                       start to the rows painted: open the panel, type a search a key at a time
//                       (the slowest keystroke counts), clear it, star a key (it moves to the top),
//                       edit a value (written, the domain read back and listed again). The bare
//                       list does the same to a QListView over the same keys, with uniform rows,
//                       behind a QSortFilterProxyModel (a starred key sorts first, an edit sets one
//                       item's text). Each action's longest stall of the event loop, beside the
//                       bare list's, and their ratio.
#include "Measure.h"

#include "UserDefaultsTestSupport.h"

#include "tools/user-defaults/UserDefaultsKeyList.h"
#include "tools/user-defaults/UserDefaultsKeyListModel.h"
#include "tools/user-defaults/UserDefaultsView.h"

#include "platform/PropertyList.h"

#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QTreeView>

namespace quorvel::bench {
namespace {

// The keys listed, read from the list's model: a check between two turns of the event loop must
// not copy 20,001 keys, or the bench measures itself.
qsizetype listedCount(const UserDefaultsView& view)
{
    return view.keyRows()->rows().rowCount();
}

QString firstListed(const UserDefaultsView& view)
{
    const UserDefaultsKeyListModel& rows = view.keyRows()->rows();
    return rows.rowCount() > 0 ? rows.state(0).entry.key : QString();
}

QString keyName(int i)
{
    return QStringLiteral("setting.%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Strings, numbers, switches, dates and small containers, as an app's preferences mix them.
PlistDictionary bigDomain(int count)
{
    PlistDictionary domain;
    for (int i = 0; i < count; ++i) {
        const QString key = keyName(i);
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
                                               && listedCount(*view) == count;
                                       });
        editor.defaultsTool.answers["export"].clear();
        window.reset();
        settleFor(100);
        pair.add(ours, showBare(exported));
    }
    pair.report(state);
}
BENCHMARK(UserDefaultsDomain)->Arg(1'000)->Arg(5'000)->Arg(20'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The bare list: the keys with their values' texts in uniform rows, filtered and sorted by a proxy.
struct BareKeys {
    static constexpr int favoriteRole = Qt::UserRole + 1;
    QStandardItemModel model;
    QSortFilterProxyModel filter;
    QListView view;

    Shown open(const PlistDictionary& domain)
    {
        view.resize(320, 900);
        view.setUniformItemSizes(true);
        bool done = false;
        return measureShow(
            [&] {
                for (const auto& [key, value] : domain.entries()) {
                    auto* item = new QStandardItem(key + u'\n' + plainText(value));
                    item->setData(0, favoriteRole);
                    model.appendRow(item);
                }
                filter.setSourceModel(&model);
                filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
                filter.setSortRole(favoriteRole);
                filter.sort(0, Qt::DescendingOrder);
                view.setModel(&filter);
                view.show();
                done = true;
            },
            [&] { return done; });
    }
    Shown act(const std::function<void()>& action)
    {
        bool done = false;
        return measureShow(
            [&] {
                action();
                done = true;
            },
            [&] { return done; });
    }
};

// The slower of two.
Shown slower(Shown a, Shown b)
{
    return {std::max(a.ms, b.ms), std::max(a.stallMs, b.stallMs)};
}

void UserDefaultsActions(benchmark::State& state)
{
    constexpr int count = 20'001;
    const QString typed = QStringLiteral("setting.1");
    const QString starred = keyName(12'345);
    const QString edited = keyName(10'000); // a string value
    Pair open, typing, clearing, starring, editing;
    for (auto _ : state) {
        Editor editor(count);
        const PlistDictionary domain = editor.defaultsTool.domain();
        const QByteArray exported = *writeXmlPropertyList(PlistValue(domain));
        PlistDictionary changed = domain;
        changed.insert(edited, PlistValue(QStringLiteral("an edited value")));
        const QByteArray exportedAfterEdit = *writeXmlPropertyList(PlistValue(changed));

        auto window = std::make_unique<QWidget>();
        auto* view = new UserDefaultsView(*editor.model, {}, window.get());
        view->resize(320, 900);
        window->resize(320, 900);
        settleFor(100);
        // `defaults` answers in a child process, off the GUI thread: the fake answers with bytes
        // written beforehand, which the bare list parses too.
        editor.defaultsTool.answers["export"].assign(1, test::exitWith(0, exported));
        const auto listed = [&](qsizetype rows) {
            return view->content() == UserDefaultsView::Content::list && listedCount(*view) == rows;
        };
        const Shown oursOpen = measureShow([&] { window->show(); }, [&] { return listed(count); });
        settleFor(200);

        BareKeys bare;
        const Shown bareOpen = bare.open(domain);
        open.add(oursOpen, bareOpen);

        Shown oursTyping, bareTyping;
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            const QString text = typed.left(length);
            const qsizetype matching = std::count_if(domain.entries().begin(), domain.entries().end(),
                                                     [&](const auto& pair) { return pair.first.contains(text); });
            const Shown key = measureShow([&] { view->searchField()->setText(text); },
                                          [&] { return listedCount(*view) >= matching; });
            oursTyping = slower(oursTyping, key);
            bareTyping = slower(bareTyping, bare.act([&] { bare.filter.setFilterFixedString(text); }));
        }
        typing.add(oursTyping, bareTyping);

        clearing.add(measureShow([&] { view->searchField()->clear(); }, [&] { return listed(count); }),
                     bare.act([&] { bare.filter.setFilterFixedString(QString()); }));

        starring.add(measureShow([&] { view->toggleFavorite(starred); },
                                 [&] { return firstListed(*view) == starred; }),
                     bare.act([&] { bare.model.item(12'345)->setData(1, BareKeys::favoriteRole); }));

        editor.defaultsTool.answers["export"].assign({test::exitWith(0, exported), test::exitWith(0, exportedAfterEdit)});
        editor.defaultsTool.answers["import"].assign(1, test::exitWith(0));
        const Shown oursEdit = measureShow(
            [&] { view->saveEdit(edited, StructuredValue::string(QStringLiteral("an edited value"))); },
            [&] {
                const auto& outcome = editor.model->outcome();
                return outcome && !editor.model->isMutating() && listed(count);
            });
        editing.add(oursEdit, bare.act([&] { bare.model.item(10'000)->setText(edited + QStringLiteral("\nan edited value")); }));
        if (!editor.model->outcome() || editor.model->outcome()->isFailure())
            return state.SkipWithError("the edit was not saved");
        window.reset();
        settleFor(100);
    }
    open.report(state, "open_");
    typing.report(state, "keystroke_");
    clearing.report(state, "clear_");
    starring.report(state, "star_");
    editing.report(state, "edit_");
}
BENCHMARK(UserDefaultsActions)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel::bench
