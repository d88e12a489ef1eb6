#pragma once

#include <functional>
#include <string>
#include <vector>

#include "emaildispatcher/uEmailDispatcherNamespace.h"

namespace emaildispatcher {

struct TServiceSummaryItem;

// The heartbeat's HTML report, built as lines: the head with its style
// classes, then the sections Services, Sites, Downloads and Emails, then the
// foot. Every text taken from a file or a service goes through HtmlEscape.
// A section raises when it fails as a whole; the lines it added stay, so the
// caller logs it and goes on with the next. Rows that fail are left out
// (Downloads: written to `log`).
//
// One thread builds a report.
class THeartbeatReport {
public:
    using TLog = std::function<void(const std::string &)>;

    // `log` takes the report's failure lines; it must outlive the object.
    explicit THeartbeatReport(TLog log);

    void AddHead();
    void AddServices(const std::vector<TServiceSummaryItem> &services);
    // The server's site inventory; without the file the section has its title only.
    void AddSites(const std::string &sitesDatFile);
    // The download logs (".log") and site files (".site") of the folder.
    void AddDownloadSummary(const std::string &downloadFolder);
    // The outbox's state copies (".log") in the folder, read with the e-mail
    // object files' key.
    void AddEmails(const std::string &stateCopyFolder, const std::string &objectKey);
    void AddFoot();

    const std::vector<std::string> &Lines() const { return FLines; }

private:
    void SectionHeader(const std::string &title);
    void TableHeader(const std::vector<std::string> &cells);
    void Row(int index, const std::vector<std::string> &cells);

    // Constant after construction.
    const TLog FLog;

    std::vector<std::string> FLines;
};

} // namespace emaildispatcher
