#pragma once

#include "toolbar/EdgeTool.h"

#include <QList>

#include <QCoroTask>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace quorvel {

// What the application knows of each tool beyond its toolbar facts: its model, its view, and what
// it must do when it leaves the screen and at quit. Each tool folder adds its own entry through its
// registration function; the environment owns the registry and calls the steps. Header-only, so
// that a tool's library needs no link to the panels to register itself. Main thread only.
class ToolRegistry {
public:
    // Told of each window a tool's question before quitting opens, so that the keyboard goes back,
    // once it closes, to the window of ours that had it.
    using OpenedWindow = std::function<void(QWidget* window)>;

    // A tool's steps, given its model. The model argument is the one the tool built; a step runs
    // only once the model exists.
    template <class Model>
    struct Steps {
        // The tool's panel, or a dashboard card showing it, has left the screen.
        std::function<void(Model&)> hidden{};
        // A person asked to quit (a signal asks nobody), before anything stops: whether quitting
        // may go on. It may ask first, in windows it hands to `opened`, and do what the answer says
        // before it answers.
        std::function<QCoro::Task<bool>(Model&, OpenedWindow opened)> askBeforeQuit{};
        // At quit, before the docking and the discovery stop.
        std::function<void(Model&)> prepareQuit{};
        // At quit, in the order the tools registered.
        std::function<void(Model&)> quit{};
        // At quit, last: may wait for the tool's own work to end.
        std::function<void(Model&)> finishQuit{};
    };
    // The steps of a tool written against a base of its model, such as the interface a test's
    // stand-in shares with it.
    template <class Model, class Base>
    static Steps<Model> stepsFor(Steps<Base> steps)
    {
        return {std::move(steps.hidden), std::move(steps.askBeforeQuit), std::move(steps.prepareQuit),
                std::move(steps.quit), std::move(steps.finishQuit)};
    }
    enum class Build { whenFirstNeeded, atLaunch };

    ToolRegistry() = default;
    ToolRegistry(const ToolRegistry&) = delete;
    ToolRegistry& operator=(const ToolRegistry&) = delete;

    // Adds the tool, replacing an entry of the same tool (a test's stand-in). makeView may be
    // empty for a tool without a panel of its own.
    template <class Model>
    void add(EdgeTool tool, std::function<std::unique_ptr<Model>()> makeModel,
             std::function<QWidget*(Model&, QWidget* parent)> makeView, Steps<Model> steps = {},
             Build build = Build::whenFirstNeeded);

    bool contains(EdgeTool tool) const { return find(tool) != nullptr; }
    // The tool's model, built now if it is not yet; null when the tool is not registered or its
    // model is of another type.
    template <class Model>
    Model* model(EdgeTool tool) const;
    // The tool's model only when it is built already.
    template <class Model>
    Model* builtModel(EdgeTool tool) const;
    // The tool's panel view; null without a view factory.
    QWidget* makeView(EdgeTool tool, QWidget* parent) const;

    // A tool's palette commands. The palette names the type of a source (a function that lists
    // commands); the registry keeps only the function. Keyed by tool, so a tool may add several
    // sources; order places them in the palette's list (lower first).
    template <class Source>
    void addCommands(EdgeTool tool, int order, Source source);
    // The sources of the given type by order, equal orders in registration order.
    template <class Source>
    std::vector<std::pair<int, Source>> commandSources() const;

    // Builds the models registered to be built at launch, in registration order.
    void buildAtLaunch();
    void toolHidden(EdgeTool tool);
    // The tools' askBeforeQuit in registration order, until one says no.
    QCoro::Task<bool> askBeforeQuit(OpenedWindow opened);
    void prepareQuit();
    void quit();
    void finishQuit();

    // Ends the models in reverse registration order.
    ~ToolRegistry();

private:
    struct Entry {
        EdgeTool tool{};
        const void* modelType = nullptr;
        std::function<std::shared_ptr<void>()> makeModel{};
        std::function<QWidget*(void* model, QWidget* parent)> makeView{};
        std::function<void(void*)> hidden{}, prepareQuit{}, quit{}, finishQuit{};
        std::function<QCoro::Task<bool>(void*, OpenedWindow)> askBeforeQuit{};
        Build build = Build::whenFirstNeeded;
        mutable std::shared_ptr<void> model{};
    };
    // One address per model type; unlike typeid, usable where the type is only declared.
    template <class Model>
    static const void* typeKey()
    {
        static const char key = 0;
        return &key;
    }
    const Entry* find(EdgeTool tool) const;
    void* modelOf(const Entry& entry) const;
    void add(Entry entry);
    void runStep(std::function<void(void*)> Entry::*step);

    struct Commands {
        EdgeTool tool{};
        int order = 0;
        const void* sourceType = nullptr;
        std::shared_ptr<const void> source{};
    };

    std::vector<Entry> m_entries;
    std::vector<Commands> m_commands;
};

template <class Source>
void ToolRegistry::addCommands(EdgeTool tool, int order, Source source)
{
    m_commands.push_back({.tool = tool,
                          .order = order,
                          .sourceType = typeKey<Source>(),
                          .source = std::make_shared<const Source>(std::move(source))});
}

template <class Source>
std::vector<std::pair<int, Source>> ToolRegistry::commandSources() const
{
    std::vector<const Commands*> matching;
    for (const Commands& commands : m_commands)
        if (commands.sourceType == typeKey<Source>())
            matching.push_back(&commands);
    std::ranges::stable_sort(matching, {}, &Commands::order);
    std::vector<std::pair<int, Source>> sources;
    for (const Commands* commands : matching)
        sources.emplace_back(commands->order, *static_cast<const Source*>(commands->source.get()));
    return sources;
}

template <class Model>
void ToolRegistry::add(EdgeTool tool, std::function<std::unique_ptr<Model>()> makeModel,
                       std::function<QWidget*(Model&, QWidget* parent)> makeView, Steps<Model> steps, Build build)
{
    const auto erase = [](std::function<void(Model&)> step) -> std::function<void(void*)> {
        if (!step)
            return {};
        return [step = std::move(step)](void* model) {
            step(*static_cast<Model*>(model));
        };
    };
    Entry entry{.tool = tool, .modelType = typeKey<Model>(), .build = build};
    entry.makeModel = [makeModel = std::move(makeModel)]() -> std::shared_ptr<void> {
        return std::shared_ptr<Model>(makeModel());
    };
    if (makeView)
        entry.makeView = [makeView = std::move(makeView)](void* model, QWidget* parent) {
            return makeView(*static_cast<Model*>(model), parent);
        };
    entry.hidden = erase(std::move(steps.hidden));
    if (steps.askBeforeQuit)
        entry.askBeforeQuit = [ask = std::move(steps.askBeforeQuit)](void* model, OpenedWindow opened) {
            return ask(*static_cast<Model*>(model), std::move(opened));
        };
    entry.prepareQuit = erase(std::move(steps.prepareQuit));
    entry.quit = erase(std::move(steps.quit));
    entry.finishQuit = erase(std::move(steps.finishQuit));
    add(std::move(entry));
}

template <class Model>
Model* ToolRegistry::model(EdgeTool tool) const
{
    const Entry* entry = find(tool);
    if (!entry || entry->modelType != typeKey<Model>())
        return nullptr;
    return static_cast<Model*>(modelOf(*entry));
}

template <class Model>
Model* ToolRegistry::builtModel(EdgeTool tool) const
{
    const Entry* entry = find(tool);
    if (!entry || entry->modelType != typeKey<Model>())
        return nullptr;
    return static_cast<Model*>(entry->model.get());
}

inline ToolRegistry::~ToolRegistry()
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
        entry->model.reset();
}

inline void ToolRegistry::add(Entry entry)
{
    const auto same = std::ranges::find_if(m_entries, [&](const Entry& e) { return e.tool == entry.tool; });
    if (same != m_entries.end())
        *same = std::move(entry);
    else
        m_entries.push_back(std::move(entry));
}

inline const ToolRegistry::Entry* ToolRegistry::find(EdgeTool tool) const
{
    const auto found = std::ranges::find_if(m_entries, [&](const Entry& e) { return e.tool == tool; });
    return found == m_entries.end() ? nullptr : &*found;
}

inline void* ToolRegistry::modelOf(const Entry& entry) const
{
    if (!entry.model && entry.makeModel)
        entry.model = entry.makeModel();
    return entry.model.get();
}

inline QWidget* ToolRegistry::makeView(EdgeTool tool, QWidget* parent) const
{
    const Entry* entry = find(tool);
    if (!entry || !entry->makeView)
        return nullptr;
    void* model = modelOf(*entry);
    return model ? entry->makeView(model, parent) : nullptr;
}

inline void ToolRegistry::buildAtLaunch()
{
    for (const Entry& entry : m_entries)
        if (entry.build == Build::atLaunch)
            modelOf(entry);
}

inline void ToolRegistry::toolHidden(EdgeTool tool)
{
    const Entry* entry = find(tool);
    if (entry && entry->hidden && entry->model)
        entry->hidden(entry->model.get());
}

inline void ToolRegistry::runStep(std::function<void(void*)> Entry::*step)
{
    for (const Entry& entry : m_entries)
        if (entry.*step && entry.model)
            (entry.*step)(entry.model.get());
}

inline QCoro::Task<bool> ToolRegistry::askBeforeQuit(OpenedWindow opened)
{
    // By tool, not by place in the list: the list may change while a question waits.
    std::vector<EdgeTool> tools;
    for (const Entry& entry : m_entries)
        if (entry.askBeforeQuit && entry.model)
            tools.push_back(entry.tool);
    for (const EdgeTool tool : tools) {
        const Entry* entry = find(tool);
        if (!entry || !entry->askBeforeQuit || !entry->model)
            continue;
        // The model stays while its question waits, whatever happens to the entry. A named
        // awaiter: it must outlive the suspension, and g++ 12 may end temporaries early there.
        const std::shared_ptr<void> model = entry->model;
        auto asking = entry->askBeforeQuit(model.get(), opened);
        if (!co_await asking)
            co_return false;
    }
    co_return true;
}

inline void ToolRegistry::prepareQuit()
{
    runStep(&Entry::prepareQuit);
}

inline void ToolRegistry::quit()
{
    runStep(&Entry::quit);
}

inline void ToolRegistry::finishQuit()
{
    runStep(&Entry::finishQuit);
}

} // namespace quorvel
