#include "services/uCvDatabaseInformation.h"

#include "services/uOwnTransaction.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace kroshare;

namespace services {

namespace {

constexpr std::string_view ServerPrefix = "localhost:";

// Device types of C_12 (TDeviceInput) as text.
constexpr const char *MonoblockInput = "1";
constexpr const char *StringInput = "3";

TDateTime WholeDay(const TVariant &value)
{
    return TDateTime(std::trunc(value.AsDateTime().Value));
}

} // namespace

std::string DatabaseServerPath(const std::string &path)
{
    if (path.size() >= ServerPrefix.size() && SameText(std::string_view(path).substr(0, ServerPrefix.size()), ServerPrefix))
        return path;
    return std::string(ServerPrefix) + path;
}

std::string DayNumberText(TDateTime value)
{
    std::array<char, 32> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value.Value).ptr;
    return std::string(buffer.data(), end);
}

std::string FormattedDayText(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    const bool midnight = parts.Hour == 0 && parts.Minute == 0 && parts.Second == 0 && parts.Millisecond == 0;
    return FormatDateTime(midnight ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", value);
}

void TCvDatabaseInformation::ReadDatabase(const std::string &user, const std::string &password,
                                          const std::string &path)
{
    FSiteDetails.clear();
    BeginDatabase(user, password, path);
    try {
        const int count = CountSites();
        if (count > 0) {
            FSiteDetails.resize(static_cast<std::size_t>(count));
            GetSiteNames();
            for (TCvDatabaseInformationRecord &site : FSiteDetails) {
                site.MonoblockCount = GetMonoblockCount(site.SiteId);
                site.StringCount = GetStringCount(site.SiteId);
                FStringIds.clear();
                ListStringDevices(site.SiteId);
                if (!FStringIds.empty()) {
                    GetDischargeRange(site.FirstDischarge, site.LastDischarge);
                    GetLongTermRange(site.FirstLongTerm, site.LastLongTerm);
                }
            }
        }
    } catch (...) {
        EndDatabase();
        throw;
    }
    EndDatabase();
}

void TCvDatabaseInformation::DumpToFile(const std::string &path) const
{
    if (!std::filesystem::exists(path) && !std::ofstream(path))
        throw EInOutError("Unable to write to " + path);
    TIniFile file(path);
    for (std::size_t i = 0; i < FSiteDetails.size(); ++i) {
        const TCvDatabaseInformationRecord &site = FSiteDetails[i];
        const std::string section = "site" + std::to_string(i);
        file.WriteString(section, "sitename", site.Sitename);
        file.WriteInteger(section, "siteid", site.SiteId);
        file.WriteInteger(section, "strings", site.StringCount);
        file.WriteInteger(section, "monoblocks", site.MonoblockCount);
        file.WriteString(section, "first_discharge", DayNumberText(site.FirstDischarge));
        file.WriteString(section, "last_discharge", DayNumberText(site.LastDischarge));
        file.WriteString(section, "first_long_term", DayNumberText(site.FirstLongTerm));
        file.WriteString(section, "last_long_term", DayNumberText(site.LastLongTerm));
        file.WriteString(section, "first_discharge_formatted", FormattedDayText(site.FirstDischarge));
        file.WriteString(section, "last_discharge_formatted", FormattedDayText(site.LastDischarge));
        file.WriteString(section, "first_long_term_formatted", FormattedDayText(site.FirstLongTerm));
        file.WriteString(section, "last_long_term_formatted", FormattedDayText(site.LastLongTerm));
    }
}

void TCvDatabaseInformation::BeginDatabase(const std::string &user, const std::string &password,
                                           const std::string &path)
{
    TFbConnectionParams params;
    params.Database = DatabaseServerPath(path);
    params.User = user;
    params.Password = password;
    FDatabase.emplace(TFbAttachment::Attach(params));
}

// Monitors with a site name, deleted ones too.
int TCvDatabaseInformation::CountSites()
{
    return InOwnTransaction(*FDatabase, [](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT COUNT(C_29_F3) FROM C_29");
        return query.Open(transaction) && query.ColumnCount() == 1 ? static_cast<int>(query.Column(0).AsInteger())
                                                                   : 0;
    });
}

void TCvDatabaseInformation::GetSiteNames()
{
    InOwnTransaction(*FDatabase, [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT PKEY, C_29_F3 FROM C_29");
        auto site = FSiteDetails.begin();
        for (bool row = query.Open(transaction); row && site != FSiteDetails.end(); row = query.Next(), ++site) {
            site->SiteId = static_cast<std::int32_t>(query.Column(0).AsInteger());
            site->Sitename = query.Column(1).AsString();
        }
    });
}

int TCvDatabaseInformation::CountInputs(std::int32_t siteId, const char *deviceType)
{
    return InOwnTransaction(*FDatabase, [&](TFbTransaction &transaction) {
        TFbStatement query(transaction,
                           "SELECT COUNT(PKEY) FROM C_12 WHERE (C_12_F1 = :SITE) AND (C_12_F3 = :DEVICETYPE)");
        query.SetParam("SITE", TVariant(siteId));
        query.SetParam("DEVICETYPE", TVariant(deviceType));
        return query.Open(transaction) && query.ColumnCount() == 1
                   ? static_cast<int>(query.Column("COUNT").AsInteger())
                   : 0;
    });
}

int TCvDatabaseInformation::GetMonoblockCount(std::int32_t siteId)
{
    return CountInputs(siteId, MonoblockInput);
}

int TCvDatabaseInformation::GetStringCount(std::int32_t siteId)
{
    return CountInputs(siteId, StringInput);
}

void TCvDatabaseInformation::ListStringDevices(std::int32_t siteId)
{
    InOwnTransaction(*FDatabase, [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT PKEY FROM C_12 WHERE (C_12_F1 = :SITE) AND (C_12_F3 = :DEVICETYPE)");
        query.SetParam("SITE", TVariant(siteId));
        query.SetParam("DEVICETYPE", TVariant(StringInput));
        for (bool row = query.Open(transaction); row; row = query.Next())
            FStringIds.push_back(static_cast<std::int32_t>(query.Column(0).AsInteger()));
    });
}

// Data headers (C_10): C_10_F2 the start, C_10_F1 the input.
void TCvDatabaseInformation::GetDischargeRange(TDateTime &first, TDateTime &last)
{
    GetRange("C_10", "C_10_F2", "C_10_F1", first, last);
}

// Long-term summaries (C_11): C_11_F1 the time, C_11_F5 the input.
void TCvDatabaseInformation::GetLongTermRange(TDateTime &first, TDateTime &last)
{
    GetRange("C_11", "C_11_F1", "C_11_F5", first, last);
}

void TCvDatabaseInformation::GetRange(const std::string &table, const std::string &time, const std::string &key,
                                      TDateTime &first, TDateTime &last)
{
    std::string sql = "SELECT MIN(" + time + "), MAX(" + time + ") FROM " + table + " WHERE";
    for (std::size_t i = 0; i < FStringIds.size(); ++i)
        sql += (i == 0 ? " " : " OR ") + key + " = :K" + std::to_string(i);
    InOwnTransaction(*FDatabase, [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, sql);
        for (std::size_t i = 0; i < FStringIds.size(); ++i)
            query.SetParam("K" + std::to_string(i), TVariant(FStringIds[i]));
        if (query.Open(transaction) && query.ColumnCount() == 2) {
            first = WholeDay(query.Column(0));
            last = WholeDay(query.Column(1));
        }
    });
}

void TCvDatabaseInformation::EndDatabase()
{
    FDatabase.reset();
}

} // namespace services
