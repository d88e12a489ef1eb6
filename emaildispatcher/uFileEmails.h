#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "KroShare/uKroDateTime.h"

#include <string>
#include <string_view>
#include <vector>

class TCvCSVLog;

namespace emaildispatcher {

class TEmailOutbox;

// What every e-mail of the file producers (data, direct data, reports)
// carries beside its attachments.
struct TFileEmailTemplate {
    std::string Subject;
    std::string SenderAddress;
    std::string SenderDescription;
    int Priority = 0;
    // From queueing to expiry.
    int ExpiryHours = 0;
    // One e-mail per address, each with the whole group attached.
    std::vector<std::string> Addresses;
};

// The body line of every file e-mail.
inline constexpr std::string_view FileEmailBody = "Remote Battery Data";

// The regular, not hidden files of the folder whose extension is one of
// `extensions` (lower case, with the dot; compared in any letter case):
// all files of the first extension in name order, then those of the next.
// A missing folder has none.
std::vector<std::string> ListFiles(const std::string &folder, const std::vector<std::string> &extensions);

// The files cut into groups of `size` in their order, the last one shorter;
// a size of 0 or below gives one group of all.
std::vector<std::vector<std::string>> SplitIntoGroups(const std::vector<std::string> &files, int size);

// Whole days from 2000-01-01 00:00 to the time.
long long DaysSince2000(TDateTime now);

// Queues one e-mail with the group's files to each address in turn and stops
// at the first that cannot be queued (the writer refused an attachment or
// raised), writing `logPrefix` + the reason. True when every e-mail was
// queued: only then may the files go.
bool QueueFileGroup(TEmailOutbox &outbox, const TFileEmailTemplate &email, const std::vector<std::string> &files,
                    TCvCSVLog &log, std::string_view logPrefix);

// Deletes the files; a failure writes `logPrefix` + "Error deleteing file:" + file.
void DeleteFiles(const std::vector<std::string> &files, TCvCSVLog &log, std::string_view logPrefix);

// Queues each group of the files for every address and deletes the files of
// the groups queued whole; the files of any other group stay for the next
// run. Without an address the files are deleted unsent.
void MailFileGroups(TEmailOutbox &outbox, const TFileEmailTemplate &email, const std::vector<std::string> &files,
                    int filesPerEmail, TCvCSVLog &log, std::string_view logPrefix);

// The daily rule of the data and direct-data producers: due when the time
// is past today's scheduled time of day and the last run lies before the end
// of today; the last run then becomes the end of today. It starts a year
// before its creation, so a start after the scheduled time runs at once.
class TDailyRule {
public:
    TDailyRule(TDateTime now, TDateTime timeOfDay);
    bool Due(TDateTime now);

private:
    const TDateTime FTimeOfDay;
    TDateTime FLastRun;
};

} // namespace emaildispatcher
