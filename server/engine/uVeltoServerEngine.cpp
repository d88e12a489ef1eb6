// The engine's life, its copies of the shared users and event types, the
// announcements that wait for a commit, and the small operations on
// server-wide records.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "model/events/uCvEventType.h"
#include "model/settings/uServerActivity.h"
#include "model/sites/uSystemConfiguration.h"
#include "model/users/uCvUser.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/state/uSiteEmails.h"

#include <cctype>

TVeltoServerEngine::TVeltoServerEngine(TGlobalDataCache &cache)
    : FDataCache(cache), FOODB(std::make_unique<TVeltoServerOODB>()), FAltOODB(std::make_unique<TAltOODB>()),
      FSiteEmails(std::make_unique<TSiteEmails>())
{
    SetEnableDeviceInputCache(ServerParameters().Server.DeviceInputCacheEnabled);
}

TVeltoServerEngine::TVeltoServerEngine() : TVeltoServerEngine(GlobalDataCache())
{
}

TVeltoServerEngine::~TVeltoServerEngine() = default;

void TVeltoServerEngine::SetEnableDeviceInputCache(bool)
{
}

// ---- announcements after the commit ----

void TVeltoServerEngine::SendAfterCommit(std::string name, std::string data)
{
    FOODB->AfterCommit(
        [name = std::move(name), data = std::move(data)] { TCVLocalMessage::SendMessage(name, data); });
}

void TVeltoServerEngine::UpdateUserAfterCommit(const TCvUser &user, bool deleted)
{
    // The caller's record may change or go before the commit.
    std::shared_ptr<TCvUser> copy = TCvUser::Create();
    copy->Assign(user);
    copy->EndUpdate();
    FOODB->AfterCommit([&cache = FDataCache, copy, deleted] { cache.UpdateUser(*copy, deleted); });
}

// ---- the shared users and event types ----

void TVeltoServerEngine::CheckUsers()
{
    if (!FUsers)
        FUsers = std::make_unique<TCvUsers>();
    FDataCache.CheckUsers(*FUsers, FUsersRefresh, [this](TCvUsers &users) {
        TOODBTransaction transaction(*FOODB);
        FOODB->GetUsers(users);
    });
}

void TVeltoServerEngine::CheckEventTypes()
{
    if (!FEventTypes)
        FEventTypes = std::make_unique<TCvEventTypes>();
    FDataCache.CheckEventTypes(*FEventTypes, FEventTypesRefresh, [this](TCvEventTypes &eventTypes) {
        TOODBTransaction transaction(*FOODB);
        FOODB->GetEventTypes(eventTypes);
    });
}

// ---- keys, counts and server-wide records ----

std::int64_t TVeltoServerEngine::GetCurrentTransaction()
{
    TOODBTransaction transaction(*FOODB);
    const TVariant number = FOODB->ExecuteQuery("SELECT current_transaction FROM rdb$database");
    return number.IsEmpty() ? -1 : number.AsInteger();
}

int TVeltoServerEngine::NewPrimaryKey(TItemClass itemClass, int count)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->NewPrimaryKey(itemClass, count);
}

namespace {

// Firebird's identifiers are at most 31 bytes.
constexpr std::size_t MaxTableNameLength = 31;

bool IsPlainTableName(const std::string &name)
{
    if (name.empty() || name.size() > MaxTableNameLength)
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

} // namespace

int TVeltoServerEngine::GetTableCount(const std::string &tableName)
{
    // The name comes from a client: it reaches the statement only when the
    // catalogue knows it as a table.
    if (!IsPlainTableName(tableName))
        return 0;
    const std::string name = UpperCase(tableName);
    TOODBTransaction transaction(*FOODB);
    const TVariant tables = FOODB->ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME AND RDB$VIEW_BLR IS NULL",
        {{"NAME", name}});
    if (tables.AsInteger() == 0)
        return 0;
    const TVariant count = FOODB->GetTableCount(name);
    return count.IsEmpty() ? 0 : static_cast<int>(count.AsInteger());
}

void TVeltoServerEngine::SaveServerActivity(TServerActivity &activity)
{
    // Caught outside the transaction, so that it rolls back.
    try {
        TOODBTransaction transaction(*FOODB);
        FOODB->SaveServerActivity(activity);
    } catch (const std::exception &e) {
        KroLog(std::string(e.what()) + ". Exception is SaveServerActivity", kltError);
    }
}

void TVeltoServerEngine::InitialiseMiscServerSettings()
{
    const auto ensure = [this](const char *name, int value1, bool enabled) {
        if (FOODB->GetSystemConfigItem(name))
            return;
        auto item = TSystemConfiguration::Create();
        item->SetName(name);
        item->SetValue1(value1);
        item->SetEnabled(enabled);
        item->EndUpdate();
        FOODB->SetSystemConfig(*item);
    };
    TOODBTransaction transaction(*FOODB);
    ensure("SETTING_SMS_PROVIDER", 0, false);
    ensure("SETTING_CAP_ALARM", 80, false);
}

void TVeltoServerEngine::GetSystemConfigItems(TSystemConfigurations &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetSystemConfig(list);
}

void TVeltoServerEngine::SetSystemConfigItems(TSystemConfigurations &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SetSystemConfigs(list);
    SendAfterCommit("MLEVENT_MISC_SETTINGS_UPDATE", "");
}
