#include "KroShare/uITypes.h"
#include "KroShare/uKroEventLib.h"
#include "KroShare/uKroExceptions.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <regex>
#include <thread>

using namespace kroshare;

namespace {

const std::string RecordChanged = "{21521F56-3F79-4368-975B-FABB3ADFFF82}";

using TJournal = std::vector<std::string>;

// A source that offers its signal, as record lists do.
class TSource : public TObject, public IEventSignalProvider {
public:
    std::shared_ptr<IEventSignal> GetEventSignal() override
    {
        if (!FSignal)
            FSignal = SignalSlot()->GetNewSignal();
        return FSignal;
    }
    void Send(const std::string &name) { GetEventSignal()->SendSignal(Event(name, AsObject(this))); }

private:
    std::shared_ptr<IEventSignal> FSignal;
};

// A listener that creates its pipe on the first request and writes
// "<name>:<event>" into a journal.
class TListener : public TObject, public IEventSlot, public IEventPipeProvider {
public:
    TListener(std::string name, TJournal &journal) : FName(std::move(name)), FJournal(journal) {}

    std::shared_ptr<IEventPipe> GetEventPipe() override
    {
        if (!FPipe)
            FPipe = SignalSlot()->GetNewPipe(this);
        return FPipe;
    }
    void EventSlot(const std::shared_ptr<IEvent> &event) override
    {
        FJournal.push_back(FName + ":" + event->GetEventName());
        if (OnEvent)
            OnEvent(event);
    }

    std::function<void(const std::shared_ptr<IEvent> &)> OnEvent;

private:
    std::string FName;
    TJournal &FJournal;
    std::shared_ptr<IEventPipe> FPipe;
};

class EventSignalTest : public ::testing::Test {
protected:
    TJournal Journal;
    TSource Source;
    TListener A{"A", Journal}, B{"B", Journal}, C{"C", Journal};
};

} // namespace

TEST_F(EventSignalTest, ConnectedPipesReceiveInOrderOnceEach)
{
    EXPECT_TRUE(SignalIntoPipe(&Source, &A));
    EXPECT_TRUE(SignalIntoPipe(&Source, &B));
    EXPECT_TRUE(SignalIntoPipe(&Source, &A));
    Source.Send("e1");
    EXPECT_EQ(Journal, (TJournal{"A:e1", "B:e1"}));

    // The emptied entry stays: a later pipe comes after B.
    Journal.clear();
    EXPECT_TRUE(SignalOutOfPipe(&Source, &A));
    EXPECT_TRUE(SignalIntoPipe(&Source, &C));
    Source.Send("e2");
    EXPECT_EQ(Journal, (TJournal{"B:e2", "C:e2"}));
}

TEST_F(EventSignalTest, SignalIntoPipeNeedsBothSides)
{
    TObject plain;
    EXPECT_FALSE(SignalIntoPipe(&Source, &plain));
    EXPECT_FALSE(SignalIntoPipe(&plain, &A));
    EXPECT_FALSE(SignalIntoPipe(&Source, static_cast<TListener *>(nullptr)));
    EXPECT_FALSE(SignalOutOfPipe(&Source, &plain));
    Source.Send("e");
    EXPECT_TRUE(Journal.empty());
}

TEST_F(EventSignalTest, GlobalPipeHearsEverySignalFirstAndOnce)
{
    TSource other;
    SignalIntoPipe(&Source, &A);
    SignalIntoPipe(&Source, &B);
    B.GetEventPipe()->SetIsGlobalPipe(true);
    EXPECT_TRUE(B.GetEventPipe()->GetIsGlobalPipe());

    Source.Send("e1");
    other.Send("e2");
    EXPECT_EQ(Journal, (TJournal{"B:e1", "A:e1", "B:e2"}));

    Journal.clear();
    B.GetEventPipe()->SetIsGlobalPipe(false);
    Source.Send("e3");
    other.Send("e4");
    EXPECT_EQ(Journal, (TJournal{"A:e3", "B:e3"}));

    // A global pipe that goes leaves the list.
    Journal.clear();
    {
        TListener passing("P", Journal);
        passing.GetEventPipe()->SetIsGlobalPipe(true);
        other.Send("e5");
    }
    other.Send("e6");
    EXPECT_EQ(Journal, (TJournal{"P:e5"}));
}

TEST_F(EventSignalTest, FailingHandlerIsLoggedAndDeliveryGoesOn)
{
    TLogCapture log;
    SignalIntoPipe(&Source, &A);
    SignalIntoPipe(&Source, &B);
    A.OnEvent = [](const std::shared_ptr<IEvent> &) { throw EConvertError("'x' is not a valid date"); };
    Source.Send("e1");
    EXPECT_EQ(Journal, (TJournal{"A:e1", "B:e1"}));
    const auto lines = log.Containing("is not a valid date");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "EConvertError:'x' is not a valid date");
    EXPECT_EQ(lines[0].Level, kltException);

    // Anything else ends the delivery; the lock is free again.
    Journal.clear();
    A.OnEvent = [](const std::shared_ptr<IEvent> &) { throw 42; };
    EXPECT_THROW(Source.Send("e2"), int);
    EXPECT_EQ(Journal, (TJournal{"A:e2"}));
    A.OnEvent = nullptr;
    auto other = std::async(std::launch::async, [this] { Source.Send("e3"); });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(EventSignalTest, HandlerMaySendAndConnectDuringDelivery)
{
    TSource inner;
    SignalIntoPipe(&Source, &A);
    SignalIntoPipe(&inner, &B);
    A.OnEvent = [&](const std::shared_ptr<IEvent> &event) {
        if (event->GetEventName() != "outer")
            return;
        inner.Send("inner");
        SignalIntoPipe(&Source, &C);
    };
    Source.Send("outer");
    EXPECT_EQ(Journal, (TJournal{"A:outer", "B:inner", "C:outer"}));
}

TEST_F(EventSignalTest, ListenerGoneWithoutDisconnectingIsPassedOver)
{
    {
        TListener shortLived("S", Journal);
        SignalIntoPipe(&Source, &shortLived);
        SignalIntoPipe(&Source, &A);
    }
    Source.Send("e");
    EXPECT_EQ(Journal, (TJournal{"A:e"}));
}

TEST_F(EventSignalTest, EventCarriesTheObjectWrapped)
{
    TObject *seen = nullptr;
    std::string field;
    SignalIntoPipe(&Source, &A);
    A.OnEvent = [&](const std::shared_ptr<IEvent> &event) {
        seen = event->GetValue()->GetValue();
        field = dynamic_cast<IPersistenceField &>(*event->GetValue()).FieldDescription();
    };
    Source.GetEventSignal()->SendSignal(Event(RecordChanged, AsObject(&B)));
    EXPECT_EQ(seen, &B);
    EXPECT_EQ(field, "Object");
    EXPECT_EQ(Journal, (TJournal{"A:" + RecordChanged}));
}

TEST(ITypesTest, ObjectWrapper)
{
    TObject object;
    const auto wrapped = AsObject(&object, "Item");
    EXPECT_EQ(wrapped->FieldName(), "Item");
    EXPECT_EQ(wrapped->FieldDescription(), "Object");
    EXPECT_EQ(wrapped->FieldType(), 7);

    const std::string text = wrapped->AsString();
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]{8,16}"))) << text;
    EXPECT_EQ(std::stoull(text, nullptr, 16), reinterpret_cast<std::uintptr_t>(&object));
    EXPECT_EQ(AsObject(nullptr)->AsString(), "00000000");

    const auto other = AsObject(nullptr);
    other->Assign(*wrapped);
    EXPECT_EQ(other->GetValue(), &object);
}
