/*
 * Opens and closes nested transaction levels on a pooled item access, and runs generic queries and
 * bulk updates through it. StartTransaction binds the object to the calling thread and takes the
 * access; each later call gets it from Access, which refuses other threads, and CommitAndEnd gives
 * it back. Work handed to AfterCommit waits in a queue that belongs to the thread, not to the
 * object, so levels of several objects on one thread share it. The query helpers turn item classes
 * and property names into tables and columns, and pass values as bound parameters.
 */
#include "server/engine/uVeltoServerOODB.h"

#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoConstants.h"
#include "model/events/uCvEvent.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "platform/uOSThread.h"
#include "server/engine/uOODBQuery.h"

#include <cctype>
#include <exception>
#include <set>
#include <vector>

namespace server {

namespace {

// The calling thread's work that waits for its transaction to commit, and
// where the share of each open level begins.
struct TAfterCommitQueue {
    // The actions of all open levels in one list, in the order given. With LevelStarts {0, 2} and
    // three actions, the outer level owns actions 0 and 1 and the inner one owns action 2.
    std::vector<std::function<void()>> Actions;
    std::vector<std::size_t> LevelStarts;
};

thread_local TAfterCommitQueue AfterCommitQueue;

// Every action runs even if an earlier one throws; only the first exception is kept and raised at
// the end, so later failures are lost to the caller.
void RunAfterCommit(std::vector<std::function<void()>> actions)
{
    std::exception_ptr first;
    for (std::function<void()> &action : actions) {
        try {
            action();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace

// ---- transactions ----

void TVeltoServerOODB::StartTransaction()
{
    // A nested start must come from the owner; a foreign thread is refused here, before the count
    // changes.
    if (FOwnerThreadID != 0)
        TestThread();
    if (++FNestingCount == 1)
        FOwnerThreadID = platform::CurrentThreadId();
    try {
        FItemAccess = &ItemAccessPool().Lock(false);
    } catch (...) {
        // No level was taken: the object stays as it was.
        if (--FNestingCount == 0)
            FOwnerThreadID = 0;
        throw;
    }
    // Recorded only once the lock has succeeded, so a failed start leaves no entry that a later
    // CommitAndEnd would take for its own.
    AfterCommitQueue.LevelStarts.push_back(AfterCommitQueue.Actions.size());
}

void TVeltoServerOODB::CommitAndEnd()
{
    // Counts any exception in flight on the thread, even one that was already unwinding when the
    // level was opened. TOODBTransaction compares counts instead and passes the outcome itself.
    CommitAndEnd(std::uncaught_exceptions() > 0);
}

void TVeltoServerOODB::CommitAndEnd(bool failing)
{
    // Raises before anything is changed, so a call from the wrong thread or without an open level
    // leaves count, access and queue untouched.
    TestThread();
    // The level is gone even when its commit fails, so the count follows it.
    std::exception_ptr error;
    try {
        ItemAccessPool().UnLockAccess(FItemAccess, failing);
    } catch (...) {
        error = std::current_exception();
    }
    const int count = --FNestingCount;
    if (count <= 0) {
        FItemAccess = nullptr;
        FOwnerThreadID = 0;
    }
    // A failed level takes its share of the waiting work with it; the
    // thread's outermost level hands all of it over once committed.
    TAfterCommitQueue &queue = AfterCommitQueue;
    // Filled by a swap, so the shared queue is already empty when the actions run. An action may
    // then open its own transaction or call AfterCommit without meeting the old entries.
    std::vector<std::function<void()>> due;
    if (!queue.LevelStarts.empty()) {
        const auto start = static_cast<std::ptrdiff_t>(queue.LevelStarts.back());
        queue.LevelStarts.pop_back();
        // With LevelStarts {0, 2} and three actions, a failing inner level erases action 2 and
        // keeps 0 and 1. If the inner level succeeds, nothing is moved: action 2 now lies in the
        // outer level's share, and is dropped if that one fails.
        if (failing || error)
            queue.Actions.erase(queue.Actions.begin() + start, queue.Actions.end());
        else if (queue.LevelStarts.empty())
            due.swap(queue.Actions);
    }
    // Raised only after the count, owner and queue are settled, so the object can start a new
    // transaction after a failed commit.
    if (error)
        std::rethrow_exception(error);
    if (count < 0) {
        FNestingCount = 0;
        throw Exception("TVeltoServerOODB: CommitAndEnd called too many times");
    }
    // Comes last because the level is closed by now: an exception from here is an action's failure
    // and does not undo the commit.
    RunAfterCommit(std::move(due));
}

void TVeltoServerOODB::AfterCommit(std::function<void()> action)
{
    if (AfterCommitQueue.LevelStarts.empty())
        action();
    else
        AfterCommitQueue.Actions.push_back(std::move(action));
}

void TVeltoServerOODB::TestThread() const
{
    // Read once, so that the checks and the message use the same value even if the owner changes
    // meanwhile.
    const int owner = FOwnerThreadID;
    if (owner == 0)
        throw Exception("TVeltoServerOODB: StartTransaction has not initialized threadid ");
    const int caller = platform::CurrentThreadId();
    if (caller != owner)
        throw Exception("Calling TVeltoServerOODB from incorrect Thread Reference. OwnerID=" + std::to_string(owner) +
                        " CallingID=" + std::to_string(caller));
}

TKroItemAccess &TVeltoServerOODB::Access() const
{
    // Must precede the read of FItemAccess, which is a plain pointer and may be read only by the
    // owning thread.
    TestThread();
    return *FItemAccess;
}

TOODBTransaction::~TOODBTransaction() noexcept(false)
{
    // Compares with the count taken when the scope was made. A scope opened inside a destructor
    // during unwinding starts with 1: still 1 at its end means it ended normally and commits, 2
    // means that a new exception is leaving it.
    if (std::uncaught_exceptions() <= FExceptions) {
        FOODB.CommitAndEnd(false);
        return;
    }
    // Another exception is already on its way: report this one and let that one go on.
    try {
        // An exception that left this destructor during unwinding would end the process through
        // std::terminate.
        FOODB.CommitAndEnd(true);
    } catch (const std::exception &e) {
        KroLogExcept(e, "TVeltoServerOODB.CommitAndEnd");
    }
}

// ---- generic helpers ----

std::string TVeltoServerOODB::GetTableName(TItemClass itemClass)
{
    return Access().ClassNameToTable(itemClass);
}

std::string TVeltoServerOODB::GetFieldName(TItemClass itemClass, std::string_view propertyName)
{
    return Access().PropertyNameToField(itemClass, propertyName);
}

int TVeltoServerOODB::NewPrimaryKey(TItemClass itemClass, int count)
{
    return Access().NewKey(itemClass, count);
}

bool TVeltoServerOODB::KeyExists(TItemClass itemClass, int key)
{
    // COUNT yields a row even when nothing matches, so a missing key gives 0 and not an empty
    // result.
    return ExecuteQuery("SELECT COUNT(*) FROM " + GetTableName(itemClass) + " WHERE PKEY = :KEY", {{"KEY", key}})
               .AsInteger() > 0;
}

void TVeltoServerOODB::GetNonDeletedItems(TItemClass itemClass, std::string_view flagPropertyName, TItems &items,
                                          bool fastScan)
{
    TestThread();
    TKroItemAccess &access = Access();
    TOODBFilter filter;
    filter.And(std::string(flagPropertyName), ifEquals, false);
    if (!fastScan) {
        TIntegerList keys;
        OODBQuery::KeyQuery(access, itemClass, filter, keys);
        OODBQuery::LoadKeys(access, itemClass, keys, items);
        return;
    }
    OODBQuery::LoadRows(access, itemClass, filter, items);
}

// ---- SQL-text helpers ----

TVariant TVeltoServerOODB::ExecuteQuery(const std::string &sql, const TFbParams &params)
{
    return Access().ExecSQLAggregate(sql, params);
}

void TVeltoServerOODB::ExecuteUpdateQuery(const std::string &sql, const TFbParams &params)
{
    Access().ExecSQLUpdate(sql, params);
}

namespace {

bool IsIdentifierStart(char c)
{
    // The cast is needed because std::isalpha is undefined for negative char values, which bytes
    // above 127 can be.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool IsPlainIdentifier(std::string_view name)
{
    // An empty name must be refused first, since front() on it is undefined. "T_1" passes; "1T",
    // "A B" and "A;" do not.
    if (name.empty() || !IsIdentifierStart(name.front()))
        return false;
    for (char c : name)
        if (!IsIdentifierChar(c))
            return false;
    return true;
}

// Words of the condition texts the engine writes that are not property names.
bool IsSqlWord(std::string_view word)
{
    // Words found here are copied unchanged, so a property that shares its name with one of them
    // cannot be used in a WHERE text.
    static const std::set<std::string, TTextLess> Words = {
        "ALL",     "AND",   "ANY",   "AS",      "ASC",   "BETWEEN", "BY",       "CAST",   "COUNT", "DESC",
        "DISTINCT", "EXISTS", "FALSE", "FROM",  "GROUP", "HAVING",  "IN",       "IS",     "LIKE",  "LOWER",
        "MAX",     "MIN",   "NOT",   "NULL",    "OR",    "ORDER",   "SELECT",   "SOME",   "STARTING", "SUM",
        "TRUE",    "UPPER", "WHERE", "WITH",    "CONTAINING", "AVG", "ESCAPE",
    };
    return Words.contains(std::string(word));
}

} // namespace

TVariant TVeltoServerOODB::GetTableCount(const std::string &tableName)
{
    // A table name cannot be bound as a parameter and goes into the SQL text itself, hence the
    // check before it is joined.
    if (!IsPlainIdentifier(tableName))
        throw Exception("Invalid table name");
    return ExecuteQuery("SELECT COUNT(*) FROM " + tableName);
}

// The WHERE text is rewritten token by token: each property name after the
// keyword WHERE becomes its column, so a name that is part of a longer name
// is never touched, and quoted texts and parameter names stay as they are.
TVariant TVeltoServerOODB::ExecSQLAggregate(TAggregate aggregate, TItemClass itemClass,
                                            std::string_view propertyName, std::string_view whereText,
                                            const TFbParams &params)
{
    // Indexed by TAggregate, so the order must match aMin = 0, aMax = 1, aCount = 2.
    static const char *const Functions[] = {"MIN", "MAX", "COUNT"};
    TKroItemAccess &access = Access();
    std::string where;
    bool afterWhere = false;
    for (std::size_t i = 0; i < whereText.size();) {
        const char c = whereText[i];
        if (c == '\'') {
            // A doubled quote is part of the literal. In 'it''s' the search stops at index 3, sees
            // another quote at 4, goes on from 5 and ends at 6. A literal without a closing quote
            // runs to the end of the text.
            std::size_t end = whereText.find('\'', i + 1);
            while (end != std::string_view::npos && end + 1 < whereText.size() && whereText[end + 1] == '\'')
                end = whereText.find('\'', end + 2);
            end = end == std::string_view::npos ? whereText.size() : end + 1;
            where.append(whereText.substr(i, end - i));
            i = end;
        } else if (IsIdentifierStart(c)) {
            std::size_t end = i;
            while (end < whereText.size() && IsIdentifierChar(whereText[end]))
                ++end;
            const std::string_view word = whereText.substr(i, end - i);
            // The colon was copied as a single character in the step before. In "WHERE R3300ID =
            // :ID" the word R3300ID is therefore replaced, while ID stays and still matches its
            // entry in params.
            const bool parameter = i > 0 && whereText[i - 1] == ':';
            if (afterWhere && !parameter && !IsSqlWord(word))
                where += access.PropertyNameToField(itemClass, word);
            else
                where.append(word);
            afterWhere = afterWhere || SameText(word, "WHERE");
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Takes letters that follow the digits along with them; otherwise the E5 of 1E5 would
            // be looked up as a property.
            std::size_t end = i;
            while (end < whereText.size() && IsIdentifierChar(whereText[end]))
                ++end;
            where.append(whereText.substr(i, end - i));
            i = end;
        } else {
            where += c;
            ++i;
        }
    }
    return ExecuteQuery(std::string("SELECT ") + Functions[aggregate] + "(" +
                        access.PropertyNameToField(itemClass, propertyName) + ") FROM " +
                        access.ClassNameToTable(itemClass) + " " + where,
                        params);
}

int TVeltoServerOODB::CountStringEvents(std::string_view mode, const TIntegerList &eventGroups, int severity)
{
    // An empty list would leave "AND ()" in the statement, so it is refused before any SQL is
    // built.
    if (eventGroups.Count() == 0)
        throw EListError("List index out of bounds (0)");
    const TItemClass event = &TCvEvent::StaticClass();
    const std::string groupColumn = GetFieldName(event, "EventGroup");
    TFbParams params = {{"MODE", std::string(mode)}, {"SEVERITY", severity}};
    std::string groups;
    for (int i = 0; i < eventGroups.Count(); ++i) {
        // Each group gets its own parameter: two groups give "column=:G_0 OR column=:G_1".
        const std::string name = "G_" + std::to_string(i);
        groups += (i == 0 ? "" : " OR ") + groupColumn + "=:" + name;
        params.emplace_back(name, eventGroups.Get(i));
    }
    // The brackets around the groups are needed because AND binds tighter than OR; without them,
    // later groups would match in any mode and severity.
    const TVariant count = ExecuteQuery("SELECT COUNT(*) FROM " + GetTableName(event) + " WHERE " +
                                            GetFieldName(event, "CurrentEventStateMode") + "=:MODE AND " +
                                            GetFieldName(event, "Severity") + "=:SEVERITY AND (" + groups + ") ",
                                        params);
    return static_cast<int>(count.AsInteger());
}

TVariant TVeltoServerOODB::GetFirstEventID(std::string_view mode)
{
    const TItemClass event = &TCvEvent::StaticClass();
    // The ORDER BY added at the end decides which row "first 1" keeps; without it, that row would
    // be arbitrary.
    std::string sql = "SELECT first 1 SKIP 0 PKEY FROM " + GetTableName(event) + " ";
    TFbParams params;
    if (mode != "ALL" && EventStateModeExists(mode)) {
        sql += "WHERE " + GetFieldName(event, "CurrentEventStateMode") + " = :MODE ";
        params.emplace_back("MODE", std::string(mode));
    }
    return ExecuteQuery(sql + "ORDER BY " + GetFieldName(event, "EventTime") + " ASC", params);
}

void TVeltoServerOODB::UpdateEventNoteId(int eventId, int noteId)
{
    // -1 stands for no event: nothing is executed, so this case does not even need an open
    // transaction.
    if (eventId == -1)
        return;
    const TItemClass event = &TCvEvent::StaticClass();
    ExecuteUpdateQuery("UPDATE " + GetTableName(event) + " SET " + GetFieldName(event, "NoteID") +
                           "=:NOTEID WHERE " + GetFieldName(event, "EventID") + "=:EVENTID ",
                       {{"NOTEID", noteId}, {"EVENTID", eventId}});
}

namespace {

// Has no condition and so touches each row of the table; `where` is only the label for the log.
// The name lookups are inside the try too, so a std::exception from them is logged like one from
// the update.
void SetFlagOffEverywhere(TVeltoServerOODB &oodb, TItemClass itemClass, const char *property, const char *where)
{
    try {
        oodb.ExecuteUpdateQuery("Update " + oodb.GetTableName(itemClass) + " set " +
                                oodb.GetFieldName(itemClass, property) + " = 'N' ");
    } catch (const std::exception &e) {
        KroLogExcept(e, where);
    }
}

} // namespace

void TVeltoServerOODB::DisableAllR3300Communications()
{
    SetFlagOffEverywhere(*this, &TConnectionInfo::StaticClass(), "Enabled",
                         "TVeltoServerOODB.DisableAllR3300Communications");
}

void TVeltoServerOODB::ClearConfigUpdatingFlag()
{
    SetFlagOffEverywhere(*this, &TCvR3300::StaticClass(), "ConfigUpdating", "TVeltoServerOODB.ClearConfigUpdatingFlag");
}

} // namespace server
