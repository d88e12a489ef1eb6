/*
 * Copies a server log file by re-arming a timer: a tick asks for the part at the current position,
 * appends it and switches the timer on again while bytes remain. The open output stream doubles as
 * the running flag, so finishing, failing and cancelling all go through End, which closes it.
 */
#include "client/settings/uLogFileDownload.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"

#include <algorithm>

using namespace protocol;

namespace {

void ShowMessage(const std::string &text)
{
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

} // namespace

bool TLogFileDownload::Start(const std::string &serverFile, int size, const std::string &localFile)
{
    End();
    FTimer.SetEnabled(false);
    FTimer.SetInterval(1);
    FTimer.SetOnTimer([this](TVCTimer &) { Tick(); });
    FOutput.open(localFile, std::ios::binary | std::ios::trunc);
    if (!FOutput.is_open()) {
        ShowMessage("Unable to create " + localFile + ".");
        return false;
    }
    FServerFile = serverFile;
    FPosition = 0;
    FLength = std::max(size, 0);
    FTimer.SetEnabled(true);
    return true;
}

void TLogFileDownload::Tick()
{
    FTimer.SetEnabled(false);
    if (!Running())
        return;
    // The last part is the remainder: a length of 40000 is asked for as 16384, 16384 and 7232
    // bytes.
    const int size = std::min(FLength - FPosition, PartSize);
    std::string part;
    try {
        part = ServerCalls().FetchLogFilePart(FServerFile, FPosition, size);
    } catch (const std::exception &e) {
        // Asking again would only fail again, a message each time.
        End();
        ReportClientException(e);
        return;
    }
    part.resize(std::min<std::size_t>(part.size(), static_cast<std::size_t>(size)));
    FOutput.write(part.data(), static_cast<std::streamsize>(part.size()));
    FPosition += static_cast<int>(part.size());
    if (FOnProgress)
        FOnProgress();
    // Tested before the empty part, so a file listed with 0 bytes ends normally instead of with
    // the no-data message.
    if (FPosition >= FLength) {
        End();
        return;
    }
    if (part.empty()) {
        const int position = FPosition;
        End();
        ShowMessage("The server sent no data for " + FServerFile + " at byte " + std::to_string(position) +
                    "; the download has stopped.");
        return;
    }
    FTimer.SetEnabled(true);
}

void TLogFileDownload::End()
{
    FTimer.SetEnabled(false);
    // A closed stream means the end was already reported, so FOnEnd runs once per transfer and
    // ending an idle object is silent.
    if (!FOutput.is_open())
        return;
    FOutput.close();
    if (FOnEnd)
        FOnEnd();
}
