#include "server/calls/uRPCR3300Handler.h"

#include "server/calls/uRPCR3300Operations.h"

#include <string_view>
#include <unordered_map>

namespace {

using TOperations = std::unordered_map<std::string_view, TR3300Operation>;

const TOperations &Operations()
{
    static const TOperations operations = [] {
        TOperations all;
        for (const auto family : {R3300ControllerOperations(), R3300SiteOperations(), R3300StringOperations(),
                                  R3300RealTimeOperations(), R3300CurrentAlarmOperations(), R3300MeasurementOperations(),
                                  R3300AlarmOperations()})
            for (const TR3300OperationEntry &entry : family)
                all.emplace(entry.Name, entry.Run);
        return all;
    }();
    return operations;
}

} // namespace

std::string TRPCR3300Handler::Messages()
{
    return CombineRPCMessages({"RPC_TEST", "RPC_GETALLR3300S", "RPC_GETDISCHARGETESTDURATION",
                               "RPC_IS_DISCHARGE_TEST_CFG_VALID", "RPC_GETR3300", "RPC_SAVER3300", "RPC_SAVENEWR3300",
                               "RPC_BEGIN_ADD_SITE", "RPC_GET_ADD_SITE_STATUS", "RPC_CANCEL_ADD_SITE",
                               "RPC_GET_LAST_ADD_SITE_ERROR", "RPC_UPDATE_SITE", "RPC_UPDATE_SITENAME_FROM_HARDWARE",
                               "RPC_UPDATESITENAMEONHARDWARE", "RPC_GETSITENAMEFROMHARDWARE", "RPC_DELR3300",
                               "RPC_WIPE_R3300", "RPC_DELETENEWR3300", "RPC_GETSITEINFO", "RPC_GETSITEINFOFORR3300",
                               "RPC_BUILDSITE", "RPC_CONNECT_TO_SITE", "RPC_GETALLCONNECTIONS", "GETBATTYPES",
                               "GETBATTERYTYPE", "DELETEBATTERYTYPE", "SAVEBATTERYTYPE", "READSTRSTATS",
                               "RPC_READ_STRING_STATS_WITHOUT_STATES", "RPC_GET_IMPEDANCE_STATUS",
                               "RPC_READ_RT_REGISTER_FOR_MONOBLOCKS", "RPC_GET_MEMORYDOWNLOAD_DISCHARGE_DATE",
                               "READMBSTATS", "RPC_REQUEST_EVENT_CACHE", "RPC_GET_PRESENT_EVENTS",
                               "RPC_COUNT_MONITOR_ALARMS", "GETCURRENTALARMS", "CLEAR_MONITOR_ALARMS",
                               "RPC_CLEARINPUTALARMS", "RPC_CLEARGENERALALARMS", "RPC_SAVE_R3K_CONFIG",
                               "GETSTRINGLIMITS", "GETNUMOFSTRINGS", "RPC_GETINPUTS", "RPC_GETINPUTSSTATUS",
                               "RPC_GETINPUTCONFIGURATIONS", "RPC_GETINPUTSTATES", "RPC_GETINPUTALARMSTATES",
                               "RPC_FORCEALLSITESMEMORYCHECK", "RPC_DELETESITEMEMORIES",
                               "RPC_COUNTS_MEASUREMENT_TYPE", "RPC_HAS_MEASUREMENT_TYPE", "GETSITEIMPEDANCE",
                               "RPC_GET_CONNECTION_STATUS", "RPC_ENABLE_CONNECTION", "RPC_SAVECONNECTIONINFO",
                               "RPC_SAVECONNECTIONINFOS", "RPC_GETIMPEDANCELIMITSTABLE", "RPC_FORCEIMPEDANCE",
                               "RPC_FORCESITEMEMORYCHECK", "RPC_READIMPEDANCETIME",
                               "RPC_GETMBIMPEDANCESLIMITSUGESTION", "RPC_CHECKALLSTRINGSINFLOAT",
                               "RPC_R3300CONNECTED", "RPC_GETMBIDLEVOLTAGELIMIT", "RPC_GETSITEPOSTTEMPERATURE",
                               "GETSINGLEMBSUMMARYSFORDATERANGE", "RPC_GET_STRING_DETAILS",
                               "RPC_GET_STRING_DETAILS_FOR_MONITOR",
                               "RPC_GET_STRING_DETAILS_FOR_MONITOR_FROM_HARDWARE", "GETSTRINGANDMONOBLOCKFORSITE",
                               "RPC_GETDEVICEINPUTID", "RPC_GETFIRSTIMPEDANCEMEASSUREMENT",
                               "RPC_GETLASTIMPEDANCEMEASSUREMENT", "RPC_GETFIRSTVOLTAGEMEASSUREMENT",
                               "RPC_GETLASTVOLTAGEMEASSUREMENT", "GETSITEMINMAXIMPEDANCE", "RPC_GET_TIME",
                               "RPC_GETDATETIMEFROMR3300", "RPC_SETR3300_DATETIME", "RPC_GETSTATUSCACHE",
                               "RPC_FORCESTATUSCHECK", "RPC_CHECK_STATUS_DOWNLOAD_RUNNING",
                               "RPC_CHECK_READINGSTATUSRUNNING", "RPC_SET_GLOBAL_READING_STATUS",
                               "RPC_GETSTATUSCACHE_LASTUPDATE", "RPC_GETCONNECTIONINFO",
                               "RPC_GETDEVICEINPUTSDATESPECIFICSUMMARYS", "RPC_GETCONFIGURATIONFROMFILE",
                               "RPC_GETCONFIGURATIONFROMHARDWARE", "RPC_GETR3302PLATFORMDETAILS",
                               "RPC_GETCHECKCONNECTION", "RPC_CHECK_SITE_COMMS", "RPC_SITE_CHECK_START",
                               "RPC_SITE_CHECK_GET_RESULT", "RPC_GET_NEW_CLIENT_MESSAGES", "RPC_MONITOR_SEARCH",
                               "RPC_GET_HOST_FOR_SITENAME", "RPC_GET_DETECTED_MONITORS", "RPC_R3300TCPSEARCH",
                               "RPC_GETSERIALPORTNAMES", "RPC_GETDEVICEINPUTHEADERID", "RPC_GETLASTEVENTTIMESTAMP",
                               "RPC_GET_DATABASE_ENTRY_DATE_RANGE", "RPC_FORCE_MONOBLOCK_LIMIT_UPDATE",
                               "RPC_GET_CONFIG_UPDATE_FLAG", "RPC_CHECK_MONITOR_HAS_DISCHARGES", "RPC_READ_RELAY",
                               "RPC_WRITE_RELAY", "RPC_RESET_CONNECTION_STRINGS",
                               "RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS", "RPG_GET_LEGACY_VERSION", "RPC_CLEARALARM_V2",
                               "RPC_DEFERALARM_V2", "RPC_ARCHIVEENTIRESITE_V2", "RPC_ARCHIVEALARMS_V2",
                               "RPC_ARCHIVEAUTOCLEARED_V2", "RPC_FORCEAUTOCLEAR",
                               "RPC_GET_READING_STATUS_PERMANENT_LOG_IDS_BY_DATE_RANGE",
                               "RPC_GET_READING_STATUS_PERMANENT_LOGS_BY_ID", "RPC_GET_READING_STATUS_WORK_QUEUE_IDS",
                               "RPC_GET_READING_STATUS_DAILY_LOGS", "RPC_GET_READING_STATUS_DAILY_LOG_IDS",
                               "RPC_GET_READING_STATUS_DAILY_LOG_IDS_BY_DATE_RANGE",
                               "RPC_GET_READING_STATUS_DAILY_LOG_IDS_BY_LATEST",
                               "RPC_GET_READING_STATUS_DAILY_LOGS_BY_ID", "RPC_GET_SITE_LOG_FAILURE_TYPES",
                               "RPC_GET_SITE_LOG", "RPC_GET_SITE_LOGS", "RPC_DELETE_SITE_LOG", "RPC_SAVE_SITE_LOG",
                               "RPC_GET_REAL_TIME_MIN_MAX", "RPC_GET_REAL_TIME_WITH_LIMITS",
                               "RPC_GET_REAL_TIME_MEASUREMENTS_FOR_STRING", "RPC_GET_SUPPORTED_MEASUREMENT_TYPES"});
}

void TRPCR3300Handler::Execute()
{
    const auto found = Operations().find(MessageName());
    if (found != Operations().end())
        found->second(*this);
}
