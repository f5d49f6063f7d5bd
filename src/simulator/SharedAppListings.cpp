#include "simulator/SharedAppListings.h"

#include "process/ProcessResultBox.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quorvel {

namespace {

using Result = ProcessRunner::Result;

// One listing child and the callers still waiting for it.
struct Listing {
    explicit Listing(ProcessRequest request) : request(std::move(request)) { }

    const ProcessRequest request;
    std::stop_source stop;
    std::vector<std::shared_ptr<ProcessResultBox>> answers;
};

// The listings under way that a new caller may still join. Callers may come from any thread.
struct Listings {
    std::mutex lock;
    std::vector<std::shared_ptr<Listing>> joinable;

    // Under the lock.
    void forget(const Listing* listing)
    {
        std::erase_if(joinable, [listing](const auto& entry) { return entry.get() == listing; });
    }

    void simulatorMayHaveChanged()
    {
        std::lock_guard guard(lock);
        joinable.clear();
    }
};

// `simctl listapps <udid>` with nothing that one caller could give and another not.
bool isAppListing(const ProcessRequest& request)
{
    return request.arguments.size() == 3 && request.arguments.at(0) == QLatin1String("simctl")
        && request.arguments.at(1) == QLatin1String("listapps") && !request.standardInput && !request.onOutputLine
        && !request.onErrorLine;
}

// The commands that change no simulator, so they leave a listing under way as good as a new one.
bool onlyReads(const ProcessRequest& request)
{
    return !request.arguments.isEmpty() && request.arguments.at(0) == QLatin1String("simctl")
        && isSimctlRead(request.arguments.mid(1));
}

// Runs the child on behalf of every caller that joined it, and hands each the one result.
QCoro::Task<void> runListing(SimctlRunner run, std::shared_ptr<Listings> listings, std::shared_ptr<Listing> listing)
{
    auto running = run(listing->request, listing->stop.get_token());
    const Result result = co_await running;
    std::vector<std::shared_ptr<ProcessResultBox>> answers;
    {
        std::lock_guard guard(listings->lock);
        listings->forget(listing.get());
        answers.swap(listing->answers);
    }
    for (const auto& answer : answers)
        answer->complete(result);
}

QCoro::Task<Result> joinListing(SimctlRunner run, std::shared_ptr<Listings> listings, ProcessRequest request,
                                std::stop_token stop)
{
    auto answer = std::make_shared<ProcessResultBox>();
    std::shared_ptr<Listing> listing;
    bool starts = false;
    {
        std::lock_guard guard(listings->lock);
        const auto found = std::find_if(listings->joinable.cbegin(), listings->joinable.cend(),
                                        [&](const auto& entry) { return entry->request == request; });
        if (found != listings->joinable.cend()) {
            listing = *found;
        } else {
            listing = std::make_shared<Listing>(std::move(request));
            listings->joinable.push_back(listing);
            starts = true;
        }
        listing->answers.push_back(answer);
    }
    // Runs at once when the stop was requested already.
    std::stop_callback leave(stop, [listings, listing, answer] {
        bool last = false;
        {
            std::lock_guard guard(listings->lock);
            std::erase(listing->answers, answer);
            last = listing->answers.empty();
            // No one waits for it any more: a new caller starts a child of its own.
            if (last)
                listings->forget(listing.get());
        }
        answer->complete(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
        if (last)
            listing->stop.request_stop();
    });
    if (starts)
        runListing(std::move(run), listings, listing);
    co_return co_await answer->value();
}

QCoro::Task<Result> runChange(SimctlRunner run, std::shared_ptr<Listings> listings, ProcessRequest request,
                              std::stop_token stop)
{
    listings->simulatorMayHaveChanged();
    auto running = run(std::move(request), std::move(stop));
    Result result = co_await running;
    listings->simulatorMayHaveChanged();
    co_return result;
}

} // namespace

SimctlRunner sharingAppListings(SimctlRunner run)
{
    auto listings = std::make_shared<Listings>();
    return SimctlRunner(
        [run, listings](ProcessRequest request, std::stop_token stop) -> QCoro::Task<Result> {
            if (isAppListing(request))
                return joinListing(run, listings, std::move(request), std::move(stop));
            if (onlyReads(request))
                return run(std::move(request), std::move(stop));
            return runChange(run, listings, std::move(request), std::move(stop));
        },
        [run](ProcessRequest request) { return run.start(std::move(request)); });
}

} // namespace quorvel
