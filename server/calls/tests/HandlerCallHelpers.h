#pragma once

// Helpers the handler call suites share, so that every family's table of
// calls is checked and run the same way. Waiting for a condition is
// testing/uTestSupport.h's WaitFor; a list's values are its Values.

#include "KroShare/uIntegerList.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvProtocolErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;
using namespace protocol;

using TRequest = std::function<void(TCvParamWIndyCompression &)>;
using TReply = std::function<void(TCvParamRIndyCompression &)>;

inline TIntegerList ListOf(std::initializer_list<int> numbers)
{
    TIntegerList list;
    for (const int number : numbers)
        list.Add(number);
    return list;
}
inline TIntegerList ListOf(const std::vector<int> &numbers)
{
    TIntegerList list;
    for (const int number : numbers)
        list.Add(number);
    return list;
}

// How often the part stands in the text, overlapping runs counted: how
// often a line was logged.
inline int Occurrences(const std::string &text, const std::string &part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The error reply's text, or nothing when the call was answered; an empty
// text is still an error reply. (testing/uTestSupport.h's ErrorOf names any
// exception, and answers "no error" for none.)
inline std::optional<std::string> ErrorReply(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ERPCServerException &e) {
        return e.Message();
    }
    return std::nullopt;
}
inline std::optional<std::string> ErrorReply(TCvClientConnection &client, const std::string &name,
                                             const TRequest &request, const TReply &reply = [](auto &) {})
{
    return ErrorReply([&] { client.Call(name, request, reply); });
}

// What the server's version call answers by default: a reply distinct from
// every other, so that the call after another shows whether the connection
// is still in step.
inline const std::string LegacyVersion = "v2.3.52";

// The version call after the named one is answered as its own.
inline void ExpectLegacyVersionInStep(TCvClientConnection &client, const std::string &after)
{
    std::string version;
    ASSERT_NO_THROW(client.Call(
        "RPG_GET_LEGACY_VERSION", [](auto &w) { w.AddBoolean(false); }, [&](auto &r) { version = r.GetParam(); }))
        << "the call after " << after;
    EXPECT_EQ(version, LegacyVersion) << "the call after " << after;
}

// The names of a family's operation table, to compare with CallsOf its
// case table: a call the family gains without a case fails the suite.
template <class TEntries>
std::set<std::string> NamesOf(const TEntries &entries)
{
    std::set<std::string> names;
    for (const auto &entry : entries)
        names.insert(std::string(entry.Name));
    return names;
}

// The calls a table of cases covers; each case has a Call.
template <class TCases>
std::set<std::string> CallsOf(const TCases &cases)
{
    std::set<std::string> calls;
    for (const auto &each : cases)
        calls.insert(each.Call);
    return calls;
}

// Runs a table of well-typed calls on the connection, each case with a
// Call, a Request (none for a call without parameters) and a Reply (none
// for a call without one): the call table agrees on whether the call takes
// a request and gives a reply, the reply is read whole, and inStep(case)
// then shows that the next call on the connection is answered as its own.
template <class TCases, class TInStep>
void RunCallCases(TCvClientConnection &client, const TCases &cases, const TInStep &inStep)
{
    for (const auto &each : cases) {
        SCOPED_TRACE(each.Call);
        const TCvCallDescriptor *call = FindCallDescriptor(each.Call);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->HasRequest, each.Request != nullptr);
        EXPECT_EQ(call->HasReply, each.Reply != nullptr);
        client.Call(each.Call, each.Request, [&](TCvParamRIndyCompression &r) {
            each.Reply(r);
            EXPECT_EQ(r.ParamsRead(), r.ParamCount()) << "the reply holds more than was read";
        });
        inStep(each);
    }
}

// Whether a caller of the seeded level ("Guest", "User" or "Admin") passes
// a guarded call, given whether the Guest and the User levels hold its
// right; an administrator holds every right.
inline bool PassesAt(std::string_view level, bool guest, bool user)
{
    return level == "Admin" || (level == "User" && user) || (level == "Guest" && guest);
}
