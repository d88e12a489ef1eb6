#include "server/state/uSiteEmails.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace server {

namespace {

// n of a name "<prefix><n>" (prefix in any letter case, n a decimal from 0
// to the 32-bit limit written without leading zeros); none for any other
// name.
std::optional<int> NumberAfter(std::string_view prefix, std::string_view name)
{
    if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 1 && digits.front() == '0')
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number < 0)
        return std::nullopt;
    return number;
}

} // namespace

TSiteEmails::TSiteEmails(const std::string &fileName)
{
    try {
        const TMemIniFile ini(fileName);
        for (const std::string &section : ini.ReadSections()) {
            const std::optional<int> site = NumberAfter("Site", section);
            // The first section of a name is the one the keys are read from;
            // a section without keys counts as none.
            const std::vector<std::string> keys = site ? ini.ReadSection(section) : std::vector<std::string>();
            if (keys.empty() || FEmailAddresses.contains(*site))
                continue;
            std::map<int, std::string> byNumber;
            for (const std::string &key : keys) {
                const std::optional<int> number = NumberAfter("Email", key);
                if (number && !byNumber.contains(*number))
                    byNumber.emplace(*number, AnsiToUtf8(ini.ReadString(section, key, "")));
            }
            std::vector<std::string> &addresses = FEmailAddresses[*site];
            for (auto &[number, address] : byNumber)
                if (!address.empty())
                    addresses.push_back(std::move(address));
        }
    } catch (const std::exception &e) {
        FEmailAddresses.clear();
        Log("Site e-mail addresses not read from " + fileName + ": " + e.what(), ltError);
    }
}

TSiteEmails::TSiteEmails(const TServerServices &services)
    : TSiteEmails(services.Settings().ProgramFolder + "SiteEmails.ini")
{
}

const std::vector<std::string> *TSiteEmails::GetSiteEmails(int r3300Id) const
{
    const auto found = FEmailAddresses.find(r3300Id);
    return found == FEmailAddresses.end() ? nullptr : &found->second;
}

} // namespace server
