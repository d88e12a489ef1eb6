#pragma once

#include "server/actions/uCvAction.h"
#include "server/settings/uServerNamespace.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Whether a file name matches a file mask of "*" (any run of characters)
// and "?" (any one character), letters compared without regard to case, as
// the masks of the settings are written.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The regular files directly in the folder whose names match the mask, in
// no particular order; none when the folder does not exist. Raises
// EInOutError when the folder cannot be listed.
std::vector<std::filesystem::path> MatchingFiles(const std::string &folder, std::string_view mask);

// "ACTION_LOG_CLEAN": deletes the files directly in the log folder that match
// the mask and are older than the age; subfolders and their files are left
// alone. A file that cannot be checked or deleted is logged and skipped.
//
// The data is "<age in seconds>,<file mask>"; it is urgent.
//
// Not thread-safe, like every action: the queue thread runs it.
class TCvActionLogClean : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_LOG_CLEAN"; }

    explicit TCvActionLogClean(std::string logFolder);

    int GetPriority() const override { return 10; }
    // Data that does not decode raises (see DecodeActnLogCleanParams).
    bool AcceptDataPacket(const std::string &data) override;

protected:
    // A missing log folder holds nothing to clean.
    void DoTryAction() override;

private:
    // Constant after construction.
    const std::string FLogFolder;
    // Set while the action is accepted.
    int FAge = 0;
    std::string FFilter;
};

} // namespace server
