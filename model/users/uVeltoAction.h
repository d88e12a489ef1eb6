#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

#include <span>
#include <string>
#include <string_view>

// One guarded action of the client: Name is one of the ACTION_* names below,
// Description its caption, Section the number of its client screen.

#define TVeltoAction_FIELDS(F)      \
    F(Integer, VeltoActionID)       \
    F(String<60>, Name)             \
    F(String<120>, Description)     \
    F(Integer, Section)             \
    F(Integer, ActionType)

namespace model {

class TVeltoAction : public TItem {
    KRO_ITEM(TVeltoAction, TItem, TVeltoAction_FIELDS)
};
KRO_ITEM_RULES(TVeltoAction, TVeltoAction_FIELDS)

class TVeltoActions : public TItems {
    KRO_ITEMS(TVeltoActions, TVeltoAction)
};

// The ActionType of every action the system creates.
inline constexpr int VeltoActionTypeAllow = 2;

// Every guarded action: name, code and caption. Names and codes are stored
// and shared by server and client, so they never change. A code is the
// screen's section number times 100 plus a running number within the
// section (from 2 on screens 1 to 3, from 1 on the others).
#define VELTO_ACTIONS(A)                                                                    \
    A(ACTION_DASHBOARD_REPORT, 102, "Generate Reports")                                     \
    A(ACTION_DASHBOARD_REFRESH, 103, "Refresh Dashboard")                                   \
    A(ACTION_DASHBOARD_CLEAR, 104, "Clear Dashboard Alarms")                                \
    A(ACTION_DASHBOARD_STOP, 105, "Stop Dashboard")                                         \
    A(ACTION_DASHBOARD_COMPACT, 106, "Compact view")                                        \
    A(ACTION_ALARM_STATUS_DEFER, 202, "Defer Alarms")                                       \
    A(ACTION_ALARM_STATUS_CLEAR, 203, "Clear Alarms")                                       \
    A(ACTION_ALARM_STATUS_NOTIFY, 204, "Notify of Alarms")                                  \
    A(ACTION_ALARM_STATUS_QUERY, 205, "Query History")                                      \
    A(ACTION_ALARM_STATUS_SAVE, 206, "Save Alarms to disk")                                 \
    A(ACTION_ALARM_STATUS_SAVE_NOTES, 207, "Edit alarm notes")                              \
    A(ACTION_ALARM_STATUS_ARCHIVE, 208, "Archive Alarms")                                   \
    A(ACTION_ALARM_STATUS_ARCHIVE_ALL, 209, "Archive All Auto Cleared Alarms")              \
    A(ACTION_REPORTS_CANCEL, 302, "Cancel Reports")                                         \
    A(ACTION_REPORTS_DELETE, 303, "Delete Local Reports")                                   \
    A(ACTION_REPORTS_REFRESH, 304, "Refresh Reports List")                                  \
    A(ACTION_REPORTS_NEW, 305, "Generate New Reports")                                      \
    A(ACTION_REALTIME_SAVE_REPORT, 401, "Save Report")                                      \
    A(ACTION_REALTIME_SITE_LOG, 402, "Create Site Log Entry")                               \
    A(ACTION_REALTIME_PREVIEW_REPORT, 403, "Preview Report")                                \
    A(ACTION_REALTIME_CLEAR_ALARMS, 404, "Clear Alarms")                                    \
    A(ACTION_MEASUREMENT_SAVE_DATA, 501, "Save Measurement Data")                           \
    A(ACTION_MEASUREMENT_PRINT_GRAPH, 502, "Print Measurement Graph")                       \
    A(ACTION_MEASUREMENT_AUTO_REFRESH, 503, "Auto Refresh")                                 \
    A(ACTION_TREND_SAVE_DATA, 601, "Save Trend Data")                                       \
    A(ACTION_TREND_PRINT_GRAPH, 602, "Print Trend Graph")                                   \
    A(ACTION_DAILY_DATA_REPORT, 701, "Generate Report")                                     \
    A(ACTION_IMPORT_NEW, 801, "Add New Imports")                                            \
    A(ACTION_IMPORT_CANCEL, 802, "Cancel Imports")                                          \
    A(ACTION_IMPORT_REFRESH, 803, "Refresh Imports")                                        \
    A(ACTION_EXPORT_NEW, 901, "Create New Exports")                                         \
    A(ACTION_EXPORT_OPEN_FOLDER, 902, "Open Export Folder")                                 \
    A(ACTION_EXPORT_CANCEL, 903, "Cancel Exports")                                          \
    A(ACTION_EXPORT_REFRESH, 904, "Refresh Export List")                                    \
    A(ACTION_EXPORT_DELETE, 905, "Delete Export")                                           \
    A(ACTION_EXPORT_COPY_TO, 906, "Copy Export To")                                         \
    A(ACTION_MEMORY_DOWNLOAD_FORCE, 1001, "Force Memory Downloads")                         \
    A(ACTION_MEMORY_DOWNLOAD_DELETE, 1002, "Delete Memory Downloads")                       \
    A(ACTION_MEMORY_DOWNLOAD_PRIORITY, 1003, "Change Download Priority")                    \
    A(ACTION_MEMORY_DOWNLOAD_DELETEALL, 1004, "Delete All Memory Downloads")                \
    A(ACTION_COMMS_RESET, 1101, "Reset All Comms")                                          \
    A(ACTION_COMMS_RESET_SITE, 1102, "Reset Site Comms")                                    \
    A(ACTION_COMMS_FORCE_UPDATE, 1103, "Force Update")                                      \
    A(ACTION_BATTERY_TYPES_EDIT, 1301, "Edit Battery Types")                                \
    A(ACTION_SITE_CONFIG_EDIT, 1401, "Edit Site Configurations")                            \
    A(ACTION_SITE_CONFIG_ENABLE_DISABLE, 1402, "Enable and Disable Sites")                  \
    A(ACTION_SITE_CONFIG_DISABLE_ALL, 1403, "Disable All Sites At Once")                    \
    A(ACTION_SITE_CONFIG_ALTER_SITE_NAME, 1404, "Alter Site Name")                          \
    A(ACTION_SITE_CONFIG_LOG_VIEW, 1405, "View Site Log Entries")                           \
    A(ACTION_SITE_CONFIG_LOG_ADD, 1406, "Add Site Log Entries")                             \
    A(ACTION_SITE_CONFIG_LOG_DELETE, 1407, "Delete Site Log Entries")                       \
    A(ACTION_SITE_CONFIG_SYNC_TIME, 1408, "Sync Monitor Time To PC Time")                   \
    A(ACTION_SITE_CONFIG_SET_TIME, 1409, "Set Time On Monitor")                             \
    A(ACTION_SITE_CONFIG_SYNC_STRCONFIG, 1410, "Update Velto")                              \
    A(ACTION_NOTIFICATIONS_EDIT, 1501, "Change Alarm Notifications")

// The code of each action, under the action's stored name.
#define VELTO_ACTION_CODE(Name, Code, Caption) Name = Code,
enum TVeltoActionCode : int { VELTO_ACTIONS(VELTO_ACTION_CODE) };
#undef VELTO_ACTION_CODE

struct TVeltoActionEntry {
    std::string_view Name;
    int Code;
    std::string_view Caption;

    int Section() const { return Code / 100; }
};

// Every action of VELTO_ACTIONS, in code order. The server does not seed
// ACTION_DASHBOARD_STOP.
std::span<const TVeltoActionEntry> VeltoActionTable();

// The code of the action's Name; 0 for a name outside the table.
int EncodeVeltoActionCode(const TVeltoAction &action);

// The caption of an ACTION_* name; empty for a name outside the table.
std::string DecodeActionName(std::string_view name);

// The caption of the action's client screen; empty for a section without
// one (12 is unused).
std::string DecodeVeltoActionScreen(const TVeltoAction &action);

// "Allow" for VeltoActionTypeAllow, otherwise empty.
std::string DecodeVeltoActionType(const TVeltoAction &action);

} // namespace model
