// Connections to the X server made at once on several threads. Each reads the authority file, whose
// name libXau keeps in one unlocked buffer that its first use allocates: that first use must be over
// before any thread connects, or two of them can free the buffer under each other. Each scenario
// runs in a fresh copy of this program, where no connection was made yet and the toolkit draws
// offscreen, without one of its own.

#include "CopyScenario.h"
#include "TestSupport.h"
#include "XvfbSession.h"

#include "platform/X11WindowList.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

const char connectingScenarioVariable[] = "QUORVEL_X11_CONNECTING_SCENARIO";

// Every lookup of the authority file's name in this process: the thread that made it, and whether
// another lookup was still under way when it began.
struct Lookup {
    std::thread::id thread;
    bool overlapped = false;
};

std::mutex lookupsLock;
std::vector<Lookup> lookups;
int lookupsUnderWay = 0;

} // namespace

// Stands between libXau's callers and libXau (this program exports its symbols), and passes every
// lookup on.
extern "C" char* XauFileName()
{
    using Real = char* (*)();
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XauFileName"));
    {
        const std::lock_guard guard(lookupsLock);
        lookups.push_back({std::this_thread::get_id(), lookupsUnderWay > 0});
        ++lookupsUnderWay;
    }
    char* const name = real ? real() : nullptr;
    const std::lock_guard guard(lookupsLock);
    --lookupsUnderWay;
    return name;
}

namespace quorvel {
namespace {

using test::XvfbSession;

TEST(X11Connecting, TheAuthorityFileIsNamedOnOneThreadBeforeConnectionsAreMadeAtOnce)
{
    if (!XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbSession session;
    session.start();
    if (HasFatalFailure())
        return;
    session.environment["QT_QPA_PLATFORM"] = "offscreen";
    for (const char* scenario : {"PreparedAtLaunch", "MadeByACaller"}) {
        SCOPED_TRACE(scenario);
        session.runCopyOfThisProgram(connectingScenarioVariable, QByteArray("X11ConnectingScenario.") + scenario);
    }
}

// MARK: the scenarios, in the copies

// The first lookup was made on the thread that asked for the connection, and was over before any
// other began.
void expectTheNameSettledFirst(std::thread::id asking)
{
    const std::lock_guard guard(lookupsLock);
    ASSERT_GE(lookups.size(), 2u) << "the connections never named the authority file";
    EXPECT_EQ(lookups.front().thread, asking) << "first named on a connecting thread";
    EXPECT_FALSE(lookups.at(1).overlapped) << "a connecting thread named it while it was first named";
}

// The launch's connection, prepared while the toolkit starts.
class PreparedAtLaunch : public testing::Test {
    void TestBody() override
    {
        X11WindowList::prepareShared();
        ASSERT_TRUE(X11WindowList::shared()->isConnected());
        expectTheNameSettledFirst(std::this_thread::get_id());
    }
};

// A window list made where it is needed, which connects twice at once.
class MadeByACaller : public testing::Test {
    void TestBody() override
    {
        const X11WindowList list(qgetenv("DISPLAY"));
        ASSERT_TRUE(list.isConnected());
        expectTheNameSettledFirst(std::this_thread::get_id());
    }
};

[[maybe_unused]] const bool preparedRegistered = test::registerCopyScenario<PreparedAtLaunch>(
    connectingScenarioVariable, "X11ConnectingScenario", "PreparedAtLaunch");
[[maybe_unused]] const bool madeRegistered =
    test::registerCopyScenario<MadeByACaller>(connectingScenarioVariable, "X11ConnectingScenario", "MadeByACaller");

} // namespace
} // namespace quorvel
