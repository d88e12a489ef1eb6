#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/settings/uServerNamespace.h"

namespace server {

class TServerServices;

// The e-mail addresses of each site, from SiteEmails.ini: a section
// "Site<controller id>" per site with the keys "Email<n>", each value one
// address (Windows-1252). Every such section and key counts, whatever its
// number; the addresses keep the order of the key numbers, which may have
// gaps.
//
// Not thread-safe: it belongs to one engine; the table does not change
// after construction.
class TSiteEmails {
public:
    // Reads the file; a missing or empty file gives an empty table, and so
    // does one that cannot be read, which is logged.
    explicit TSiteEmails(const std::string &fileName);
    // SiteEmails.ini in the program folder of the services' settings.
    explicit TSiteEmails(const TServerServices &services);

    // The site's addresses; nullptr when the file has no section for it.
    // Valid while the table lives.
    const std::vector<std::string> *GetSiteEmails(int r3300Id) const;

private:
    // Constant after construction; by controller id.
    std::map<int, std::vector<std::string>> FEmailAddresses;
};

} // namespace server
