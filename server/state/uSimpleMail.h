#pragma once

#include <string>
#include <string_view>

#include "server/settings/uServerNamespace.h"

namespace server {

class TServerServices;

// One e-mail for the e-mail dispatcher, which sends what it finds in the drop
// folder. Texts are UTF-8; the file holds them as Windows-1252.
struct TSimpleMailParams {
    // A notification a user asked for (true) or an alarm (false).
    bool UserRequested = false;
    int SiteID = 0;
    std::string Sitename;
    std::string FromName;
    std::string From;
    std::string Addresses;
    std::string SMSNumbers;
    std::string Subject;
    // May hold several lines.
    std::string BodyText;
    std::string FileNames;
};

// Writes e-mail drop files: ten header lines, an empty line, then the body,
// every line ended by CR LF. A header value cannot add a line: CR, LF and
// every other control character are left out of it.
//
// The dispatcher takes every file whose name begins with a drop prefix and
// deletes it once read, so a file appears under its final name only whole:
// it is written under a hidden temporary name and then linked to the first
// free name, never replacing a file. Any thread may write at once, and so
// may other processes.
class TSimpleMail {
public:
    // The file's lines, UTF-8 and with CR LF ends.
    static std::string FormatDropFile(const TSimpleMailParams &params);

    // Writes one drop file into `dropFolder`, creating the folder when
    // missing, and answers the file's path. Its name is the prefix ("Notify"
    // for a user-requested e-mail and "Alarm" otherwise when empty), the
    // local time as yyyymmddhhnnsszzz and ".txt", with "_1", "_2", ... before
    // ".txt" while the name is taken. A failure raises EInOutError and
    // leaves no file.
    static std::string SendAttachments(const std::string &dropFolder, const TSimpleMailParams &params,
                                       std::string_view prefix = {});
    // The same into the drop folder of the services' settings ([EMAIL]
    // EMAIL_DROPFOLDER).
    static std::string SendAttachments(const TServerServices &services, const TSimpleMailParams &params,
                                       std::string_view prefix = {});
};

} // namespace server
