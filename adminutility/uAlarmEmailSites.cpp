/*
 * Reads and replaces the alarm addresses of one site in SiteEmails.ini. Reading goes through the
 * server's own TSiteEmails parser, while writing edits the INI file directly, section by section.
 * No contents are kept between calls, so each call works on the file as it is at that moment. The
 * write path checks the lines first, then replaces the section, and last hands a newly created
 * file to the owner of its folder.
 */
#include "adminutility/uAlarmEmailSites.h"

#include "adminutility/uIniFileModel.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"
#include "platform/uProgramFolder.h"
#include "server/state/uSiteEmails.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

using namespace kroshare;
using namespace server;

namespace adminutility {

namespace {

// Controller 3 gives "Site3", the section name without brackets.
std::string SectionOf(int controller)
{
    return "Site" + std::to_string(controller);
}

} // namespace

TAlarmEmailSites::TAlarmEmailSites() : TAlarmEmailSites(platform::ProgramFolder() + "/SiteEmails.ini") {}

TAlarmEmailSites::TAlarmEmailSites(std::string fileName) : FFileName(std::move(fileName)) {}

void TAlarmEmailSites::GetEmailList(int controller, std::vector<std::string> &list) const
{
    // Cleared first, so a site without a section gives an empty list and not the caller's old
    // entries.
    list.clear();
    const TSiteEmails file(FFileName);
    // The pointer leads into the local `file`, so the addresses are copied before it goes out of
    // scope.
    if (const std::vector<std::string> *addresses = file.GetSiteEmails(controller))
        list = *addresses;
}

void TAlarmEmailSites::SetEmailList(int controller, const std::vector<std::string> &list)
{
    const std::string section = SectionOf(controller);
    // A refused line must not cost the site the addresses it had.
    for (std::size_t m = 0; m < list.size(); ++m)
        if (list[m].find_first_of("\r\n") != std::string::npos)
            throw EIniFileValueError("The value of [" + section + "] Email" + std::to_string(m) +
                                     " holds a line break, which " + FFileName + " cannot hold");
    std::error_code error;
    // Asked before the file is opened for writing, because afterwards a new file could not be told
    // from an old one. symlink_status does not follow links, so a link whose target is missing
    // counts as existing.
    const bool created = !std::filesystem::exists(std::filesystem::symlink_status(FFileName, error));
    try {
        TIniFile file(FFileName);
        // A repeated header would otherwise take the new keys in with its old ones.
        const std::vector<std::string> sections = file.ReadSections();
        const auto repeats = std::count_if(sections.begin(), sections.end(),
                                           [&](const std::string &name) { return SameText(name, section); });
        // One erase per header found: two [Site3] headers take two calls. Without any header the
        // loop does nothing.
        for (std::ptrdiff_t i = 0; i < repeats; ++i)
            file.EraseSection(section);
        // Numbering starts at 0 and has no gaps, so two lines become Email0 and Email1. An empty
        // list writes no key, which leaves the site without a section.
        for (std::size_t m = 0; m < list.size(); ++m)
            file.WriteString(section, "Email" + std::to_string(m), Utf8ToAnsi(list[m]));
    } catch (const std::exception &) {
        throw EUnableToWrite("Unable to write to " + FFileName);
    }
    // Tests again that the file exists, since a call with nothing to write need not have created
    // one. The owner is changed only for a file that was absent before; an existing file skips
    // this step.
    if (created && std::filesystem::exists(FFileName, error) && !GiveFolderOwner(FFileName))
        throw EUnableToWrite("Unable to write to " + FFileName);
}

} // namespace adminutility
