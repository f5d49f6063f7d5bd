#include "platform/BackgroundWork.h"

#include "platform/PlatformLog.h"

#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quorvel::BackgroundWork {

namespace {

std::stop_source& quittingSource()
{
    static std::stop_source source;
    return source;
}

} // namespace

std::stop_token quitting()
{
    return quittingSource().get_token();
}

void beginQuitting()
{
    quittingSource().request_stop();
}

QThreadPool& discardablePool()
{
    // Never destroyed: its destructor would wait for what runs.
    static QThreadPool* pool = new QThreadPool;
    return *pool;
}

void trimHeap()
{
    malloc_trim(0);
}

void releaseFreedMemory()
{
    // Once what is being destroyed now is gone, on a worker: trimming a heap of hundreds of
    // megabytes takes a while.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { discardablePool().start([] { malloc_trim(0); }); });
}

int endQuitting(int status, std::chrono::milliseconds grace)
{
    if (discardablePool().waitForDone(int(grace.count())))
        return status;
    qCInfo(platformLog) << "Quitting without waiting for" << discardablePool().activeThreadCount()
                        << "discardable background task(s)";
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace quorvel::BackgroundWork

namespace quorvel {

void runDetachedInBackground(std::function<void()> work)
{
    std::thread(std::move(work)).detach();
}

BackgroundQueue::BackgroundQueue() : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(-1);
}

BackgroundQueue::~BackgroundQueue()
{
    m_pool->waitForDone();
}

} // namespace quorvel
