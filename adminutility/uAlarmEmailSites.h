#pragma once

#include <string>
#include <vector>

namespace adminutility {

// The per-site alarm address lists of SiteEmails.ini, which the server reads
// from its base folder: a section "Site<n>" per site, n its controller
// number, with one address per key "Email<m>". Lists are read as the server
// reads them and written in the file's own code page (Windows-1252).
class TAlarmEmailSites {
public:
    // SiteEmails.ini in the base folder.
    TAlarmEmailSites();
    explicit TAlarmEmailSites(std::string fileName);

    const std::string &FileName() const { return FFileName; }

    // The site's addresses in the order of their key numbers, as the server
    // takes them; empty when the file has no section for the site.
    void GetEmailList(int controller, std::vector<std::string> &list) const;
    // Replaces the site's section with "Email<m>" = line m for every line,
    // empty and invalid ones included; other sections stay as they are. A
    // file created belongs to the base folder's owner. Raises
    // EUnableToWrite when the file cannot be written and EIniFileValueError
    // for a line holding a line break; both before the section is erased.
    void SetEmailList(int controller, const std::vector<std::string> &list);

private:
    const std::string FFileName;
};

} // namespace adminutility
