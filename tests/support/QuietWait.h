// Waits for the program to finish what it started, against the simulator stand-in.
#pragma once

#include "RunEventsUntil.h"

#include "platform/BackgroundWork.h"
#include "process/ProcessRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <string>

namespace quorvel::test {

// Counts the layout requests delivered while it lives.
class LayoutRequestCounter : public QObject {
public:
    LayoutRequestCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~LayoutRequestCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int delivered = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++delivered;
        return false;
    }
};

// Runs the layout requests still queued: a label given its text posts one to its parent, whose layout
// posts one to its own parent, a level a round, and the calm looks run only a few rounds, fewer than a
// deep panel has levels on a busy machine. Answers whether there were any.
inline bool settleLayouts()
{
    LayoutRequestCounter requests;
    for (int round = 0; round < 64; ++round) {
        const int before = requests.delivered;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (requests.delivered == before)
            break;
    }
    return requests.delivered > 0;
}

// Waits until the condition holds and nothing the program started is under way: every simctl
// command has answered and the background pools are idle. Both are looked at a few times in a row
// with events run in between, so that what the answers queued (the models' updates, the views'
// layouts) has run too. A panel runs several commands one after another, each slow on a busy
// machine: the deadline catches a command that never answers, so each answer starts it again.
template <typename Condition>
::testing::AssertionResult quietAnd(Condition condition, const std::string& what)
{
    int calmLooks = 0;
    int pending = ProcessRunner::pendingRunCount();
    long long answers = ProcessRunner::answeredRunCount();
    bool answered = false;
    // Counted by answers, not by what is pending: an answer and the next command's start can fall
    // between two looks and leave the pending count as it was.
    const auto calmOrAnswered = [&] {
        pending = ProcessRunner::pendingRunCount();
        if (const long long now = ProcessRunner::answeredRunCount(); now != answers) {
            answers = now;
            answered = true;
            return true;
        }
        const bool calm = pending == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0
            && BackgroundWork::discardablePool().activeThreadCount() == 0 && condition();
        calmLooks = calm ? calmLooks + 1 : 0;
        return calmLooks >= 3;
    };
    // Each wait ends at the next answer or once all is calm; one that ends at neither is a hang.
    for (int waits = 0; waits < 1000; ++waits) {
        answered = false;
        if (!runEventsUntil(calmOrAnswered))
            return ::testing::AssertionFailure()
                << "still waiting for " << what << ", with " << pending << " simctl commands unanswered";
        if (!answered) {
            // What the layouts still queued set off (a scroll area following the control with the
            // keyboard as its column grows or a control goes) has its calm looks too.
            if (!settleLayouts())
                return ::testing::AssertionSuccess();
            calmLooks = 0;
        }
    }
    return ::testing::AssertionFailure() << "commands kept coming while waiting for " << what;
}

// What the panel shows has loaded, and what was done in it has taken effect.
inline ::testing::AssertionResult quiet()
{
    return quietAnd([] { return true; }, "the panel to settle");
}

} // namespace quorvel::test
