/*
 * Lists stored alarms, or moves them from one state to another, with SQL built on table and column
 * names taken from the catalogue. ValidateParams must succeed before Execute, which unwraps the
 * parsed dates and uses the first letter of each state without checking again. Execute loads the
 * site names, then runs one function: the listing goes straight to the console, while the
 * conversions add a summary line to the output list.
 */
#include "tools/veltoutils/uAlarmsModule.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uVeltoConstants.h"
#include "services/uMaintenanceDatabaseConnection.h"
#include "tools/veltoutils/uConsoleDates.h"

using namespace kroshare;

namespace veltoutils {

namespace {

// A state code as stored: the letter and two blanks.
std::string StateCode(char letter)
{
    // 'A' becomes "A  ", three characters in all. ConvertAlarms both searches for and writes this
    // form, so its padding has to match the stored codes.
    return std::string(1, letter) + "  ";
}

// Label and code are passed separately because ConvertAlarms shows the bare letter, while
// CleanAlarms gives the code for both. The name in brackets is looked up from the code.
std::string Converted(std::int64_t rows, const std::string &from, const std::string &fromCode,
                      const std::string &to, const std::string &toCode)
{
    return "Converted " + std::to_string(rows) + " alarms from state " + from + "(" + EventStateModeToName(fromCode) +
           ")" + " to state " + to + "(" + EventStateModeToName(toCode) + ")";
}

} // namespace

void TAlarmsModule::ListParams(std::vector<std::string> &lines)
{
    // The clock is read once, so both example dates are twelve months from the same moment. They
    // go through ShortDate to show the user the expected date format.
    const TDateTime today = Now();
    const std::string dates = " -from " + ShortDate(IncMonth(today, -12)) + " -to " + ShortDate(IncMonth(today, 12));
    lines.insert(lines.end(), {
                                  " -clean (convert all active and auto cleared alarms to archive alarms)",
                                  " -from $DATE",
                                  " -to $DATE",
                                  " -list (list the alarms)",
                                  " -convert (change the state an alarm)",
                                  "",
                                  "Examples:",
                                  dates + " -list",
                                  dates + " -convert -from_state A -to_state T",
                              });
}

bool TAlarmsModule::ValidateParams(std::vector<std::string> &errors)
{
    // Adds the message and returns false in one step, so the checks stop at the first problem and
    // report just that one.
    const auto fail = [&](std::string message) {
        errors.push_back(std::move(message));
        return false;
    };
    if (!ParamExists("clean") && !ParamExists("convert") && !ParamExists("list") && !ParamExists("count") &&
        !ParamExists("delete"))
        return fail("Missing function param");

    // These functions need a period. "clean" and "delete" get by without dates.
    if (ParamExists("list") || ParamExists("count") || ParamExists("convert")) {
        std::string from, to;
        if (!ParseParam("from", from) || !ParseParam("to", to))
            return fail("Missing -from and -to params");
        // With both dates bad the message names the "to" value.
        if (!ParseShortDate(to))
            return fail(to + " is not a valid date format");
        if (!ParseShortDate(from))
            return fail(from + " is not a valid date format");
    }

    if (ParamExists("convert")) {
        // A state given without a value names no state, as one not given.
        for (const char *option : {"from_state", "to_state"}) {
            std::string state;
            // ConvertAlarms calls front() on the state text, which is undefined for an empty
            // string; this check is what rules that out.
            if (!ParseParam(option, state) || state.empty())
                return fail(std::string("convert function is missing \"-") + option + "\"");
        }
    }
    // Success adds an empty line to the list, so callers have to go by the return value and not by
    // whether the list is empty.
    errors.emplace_back();
    return true;
}

void TAlarmsModule::Execute(std::vector<std::string> &output)
{
    LoadR3300s();
    TDateTime from, to;
    // Has to name the same functions as the date check in ValidateParams. value() throws on a date
    // that did not parse, and only that check makes sure both are present and readable.
    if (ParamExists("list") || ParamExists("count") || ParamExists("convert")) {
        std::string value;
        ParseParam("from", value);
        from = ParseShortDate(value).value();
        ParseParam("to", value);
        to = ParseShortDate(value).value();
    }
    // "count" and "delete" are accepted and run nothing.
    if (ParamExists("list")) {
        ListAlarms(from, to);
    } else if (ParamExists("convert")) {
        std::string fromState, toState;
        ParseParam("from_state", fromState);
        ParseParam("to_state", toState);
        ConvertAlarms(fromState, toState, from, to, output);
    } else if (ParamExists("clean")) {
        // Runs one update per state, so the output gets four summary lines, including those for
        // states with no alarms.
        for (std::string_view code : {EventStateA, EventStateb, EventStateB, EventStateL})
            CleanAlarms(std::string(code), std::string(EventStateF), output);
    }
}

// Names cannot be bound as SQL parameters, so they are looked up here and joined into the
// statement text; dates and states are bound as values.
TAlarmsModule::TEventTable TAlarmsModule::EventTable() const
{
    TFbAttachment &database = DatabaseConnection().Attachment();
    const services::TCatalogueEntity table = services::CatalogueTable(database, "TCvEvent");
    return {table.Name, services::CatalogueColumn(database, table, "TCvEvent", "R3300ID"),
            services::CatalogueColumn(database, table, "TCvEvent", "EventTime"),
            services::CatalogueColumn(database, table, "TCvEvent", "CurrentEventStateMode")};
}

void TAlarmsModule::LoadR3300s()
{
    TFbAttachment &database = DatabaseConnection().Attachment();
    const services::TCatalogueEntity table = services::CatalogueTable(database, "TCvR3300");
    const std::string siteName = services::CatalogueColumn(database, table, "TCvR3300", "SiteName");
    const auto query = DatabaseConnection().CreateNewQuery("SELECT PKEY, " + siteName + " FROM " + table.Name);
    // Open already stands on the first row and returns false for an empty result, so Next is
    // called only after a row has been used.
    for (bool row = query->Open(); row; row = query->Next())
        FSiteNames[static_cast<int>(query->Column(0).AsInteger())] = query->Column(1).AsString();
}

std::string TAlarmsModule::GetSiteName(int r3300Id) const
{
    const auto found = FSiteNames.find(r3300Id);
    // An event may refer to a monitor that was not loaded. It is then listed with an empty site
    // name rather than left out.
    return found == FSiteNames.end() ? std::string() : found->second;
}

// Both bounds are midnight: alarms later on the "to" day are not listed.
void TAlarmsModule::ListAlarms(TDateTime from, TDateTime to)
{
    const TEventTable events = EventTable();
    // With -to 3 March, an alarm at 00:00 that day is included and one at 08:00 is not.
    const auto query = DatabaseConnection().CreateNewQuery(
        "SELECT PKEY, " + events.R3300ID + ", " + events.EventTime + ", " + events.StateMode + " FROM " +
        events.Table + " WHERE " + events.EventTime + " >= :FROMTIME AND " + events.EventTime + " <= :TOTIME");
    query->SetParam("FROMTIME", TVariant(from));
    query->SetParam("TOTIME", TVariant(to));
    for (bool row = query->Open(); row; row = query->Next()) {
        // The column numbers follow the SELECT list: 0 key, 1 R3300ID, 2 event time, 3 state.
        // Changing that list means changing the numbers here.
        const std::string state = query->Column(3).AsString();
        Console() << "[" << query->Column(0).AsInteger() << "]"
                  << GetSiteName(static_cast<int>(query->Column(1).AsInteger())) << " - "
                  << ShortDate(query->Column(2).AsDateTime()) << " - " << state << "("
                  << EventStateModeToName(state) << ")\n";
    }
}

void TAlarmsModule::ConvertAlarms(const std::string &fromState, const std::string &toState, TDateTime from,
                                  TDateTime to, std::vector<std::string> &output)
{
    // Only the first letter of a state counts: "Active" is "A".
    const std::string fromLetter = fromState.substr(0, 1);
    const std::string toLetter = toState.substr(0, 1);
    // The letter keeps the case it was typed in, and front() relies on the non-empty states that
    // ValidateParams demands.
    const std::string fromCode = StateCode(fromLetter.front());
    const std::string toCode = StateCode(toLetter.front());
    const TEventTable events = EventTable();
    // Uses the same inclusive bounds as ListAlarms, so listing the same period first shows the
    // alarms this update can reach.
    const auto update = DatabaseConnection().CreateNewQuery(
        "UPDATE " + events.Table + " SET " + events.StateMode + "=:TOSTATE WHERE " + events.EventTime +
        " >= :FROMTIME AND " + events.EventTime + " <= :TOTIME AND " + events.StateMode + "=:FROMSTATE");
    update->SetParam("TOSTATE", TVariant(toCode));
    update->SetParam("FROMTIME", TVariant(from));
    update->SetParam("TOTIME", TVariant(to));
    update->SetParam("FROMSTATE", TVariant(fromCode));
    update->Execute();
    // The count is available only after Execute. With no matching alarms the line still appears,
    // reading "Converted 0 alarms".
    output.push_back(Converted(update->RowsAffected(), fromLetter, fromCode, toLetter, toCode));
}

void TAlarmsModule::CleanAlarms(const std::string &fromCode, const std::string &toCode,
                                std::vector<std::string> &output)
{
    const TEventTable events = EventTable();
    // There is no time condition: all events in the given state are changed, whatever their age,
    // and -from or -to given along with -clean have no effect.
    const auto update = DatabaseConnection().CreateNewQuery("UPDATE " + events.Table + " SET " + events.StateMode +
                                                            "=:TOSTATE WHERE " + events.StateMode + "=:FROMSTATE");
    // The statement as it runs, and the empty line its text always ended with.
    Console() << update->Statement().SQL() << "\n\n";
    update->SetParam("TOSTATE", TVariant(toCode));
    update->SetParam("FROMSTATE", TVariant(fromCode));
    update->Execute();
    output.push_back(Converted(update->RowsAffected(), fromCode, fromCode, toCode, toCode));
}

} // namespace veltoutils
