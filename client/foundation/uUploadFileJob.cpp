#include "client/foundation/uUploadFileJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

using namespace kroshare;
using namespace protocol;

void TUploadFileJob::Execute()
{
    std::ifstream file(FFileName, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(FFileName, error);
    if (!file || error)
        throw Exception("Cannot open file \"" + FFileName + "\".");
    std::string block(BlockSize, '\0');
    std::uintmax_t position = 0;
    for (;;) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize read = file.gcount();
        if (file.bad())
            throw Exception("Cannot read file \"" + FFileName + "\".");
        if (read <= 0)
            break;
        try {
            // The first block makes the file anew, so a file of that name
            // left by an earlier upload is replaced, never extended.
            const std::string_view data(block.data(), static_cast<std::size_t>(read));
            TCvServerModule::UploadFileByNameJob(FFileName, data, TCvServerModule::UploadToImport, position > 0,
                                                 *Connection());
        } catch (const ERPCServerException &e) {
            // What follows a refused block would land after a hole, or in no
            // file at all.
            FFailed = true;
            FErrorMessage = e.what();
            if (FOnFailed)
                FOnFailed(FJobId, FErrorMessage);
            return;
        }
        position += static_cast<std::uintmax_t>(read);
        if (FOnProgress)
            FOnProgress(FJobId, false, static_cast<float>(position) / static_cast<float>(size));
    }
    if (FOnProgress)
        FOnProgress(FJobId, true, 1.0F);
    if (FOnComplete)
        FOnComplete(FJobId);
}
