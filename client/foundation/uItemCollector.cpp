#include "client/foundation/uItemCollector.h"

#include "KroShare/uItems.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace kroshare;
using namespace protocol;

namespace {

// Any report of the window thread must not end the step that raised it.
template <typename TStep>
void ReportingFailure(const TStep &step)
{
    try {
        step();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

} // namespace

TItemCollector::TItemCollector(const TIntegerList &keys, TItems &collection, QObject *owner,
                               TTermination onTerminate, TOptions options)
    : FCollection(collection), FItemClass(collection.GetItemClass()), FOwner(owner),
      FOnTerminate(std::move(onTerminate)), FOptions(std::move(options)), FReceiver(std::make_unique<QObject>()),
      FThread("TItemCollector", [this](TKroThread &thread) { Run(thread); })
{
    if (owner == nullptr)
        throw EAssertionFailed("TItemCollector needs the owner of its list");
    if (FOptions.BatchSize < 1)
        throw EAssertionFailed("TItemCollector needs a batch size of at least one");
    FKeys.reserve(static_cast<std::size_t>(keys.Count()));
    for (int i = 0; i < keys.Count(); ++i)
        FKeys.push_back(keys.Get(i));
    FThread.Start();
}

TItemCollector::~TItemCollector()
{
    FThread.RequestStop();
    {
        std::lock_guard lock(FConnectionLock);
        if (FConnection)
            FConnection->SetConnected(false);
    }
    FThread.Stop();
}

TItemCollector *TItemCollector::StartFreeing(const TIntegerList &keys, TItems &collection, QObject *owner,
                                             TTermination onTerminate, TOptions options)
{
    options.FreeOnTerminate = true;
    return new TItemCollector(keys, collection, owner, std::move(onTerminate), std::move(options));
}

void TItemCollector::Run(TKroThread &thread)
{
    const auto post = [this](auto step) { QMetaObject::invokeMethod(FReceiver.get(), step, Qt::QueuedConnection); };
    try {
        TCvRemoteProcClientPtr connection = GetNewRPCClient();
        {
            // A stop from now on aborts this connection; one before is seen below.
            std::lock_guard lock(FConnectionLock);
            FConnection = connection;
        }
        std::size_t next = 0;
        while (!thread.StopRequested() && next < FKeys.size() && !FLoadFailure) {
            const std::size_t end = std::min(FKeys.size(), next + static_cast<std::size_t>(FOptions.BatchSize));
            TIntegerList batch;
            for (; next < end; ++next)
                batch.Add(FKeys[next]);
            auto records = std::make_shared<TItems>(FItemClass);
            try {
                connection->Call(
                    FOptions.CallName, [&](TCvParamWIndyCompression &w) { w.AddIntegers(batch); },
                    [&](TCvParamRIndyCompression &r) { r.GetItems(*records); });
            } catch (const std::exception &e) {
                FLoadFailure = true;
                if (!thread.StopRequested())
                    KroLog("TItemCollector " + FOptions.CallName + " failed: " + e.what(), kltError);
            }
            if (thread.StopRequested())
                break;
            post([this, records] { ReportingFailure([&] { Deliver(*records); }); });
            if (!FLoadFailure && next < FKeys.size())
                thread.Sleep(FOptions.Pause);
        }
        std::lock_guard lock(FConnectionLock);
        FConnection.reset();
    } catch (const std::exception &e) {
        // No connection: nothing was read; the termination still runs.
        FLoadFailure = true;
        KroLog(std::string("TItemCollector could not connect: ") + e.what(), kltError);
    }
    FFinished = true;
    post([this] { Terminate(); });
}

void TItemCollector::Deliver(TItems &batch)
{
    if (!FOwner)
        return;
    TListUpdate update(FCollection);
    TIndexHold hold(FCollection);
    while (!batch.IsEmpty())
        FCollection.InsertItem(batch.Extract(batch.GetItem(0)));
}

void TItemCollector::Terminate()
{
    if (FOwner && FOnTerminate)
        ReportingFailure([&] { FOnTerminate(*this); });
    // Freed in a later turn of the event loop, outside its receiver's step.
    if (FOptions.FreeOnTerminate)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { delete this; }, Qt::QueuedConnection);
}
