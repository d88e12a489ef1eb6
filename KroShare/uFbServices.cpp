#include "KroShare/uFbServices.h"

#include "KroShare/uFbApi.h"

#include <ibase.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace kroshare {

namespace {

using Firebird::IService;
using Firebird::IXpbBuilder;
using Firebird::ThrowStatusWrapper;
using FbApi::Master;
using TBuilder = std::unique_ptr<IXpbBuilder, FbApi::TDisposer>;

// Holds every item the engine can send at once: a line's length is two
// bytes, so one line always fits.
constexpr std::size_t AnswerBufferSize = 65535 + 64;

TBuilder NewBuilder(ThrowStatusWrapper *status, unsigned kind)
{
    return TBuilder(FbApi::Util()->getXpbBuilder(status, kind, nullptr, 0));
}

FbApi::TRef<IService> AttachServiceManager(ThrowStatusWrapper *status, const TFbServiceParams &params)
{
    const TBuilder spb = NewBuilder(status, IXpbBuilder::SPB_ATTACH);
    if (!params.User.empty())
        spb->insertString(status, isc_spb_user_name, params.User.c_str());
    if (!params.Password.empty())
        spb->insertString(status, isc_spb_password, params.Password.c_str());
    const std::string manager = params.Host.empty() ? "service_mgr" : params.Host + ":service_mgr";
    const FbApi::TRef<Firebird::IProvider> provider(Master()->getDispatcher());
    return FbApi::TRef<IService>(provider->attachServiceManager(status, manager.c_str(), spb->getBufferLength(status),
                                                                spb->getBuffer(status)));
}

unsigned ReadLength(const unsigned char *p)
{
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

// Reads the service's output until the engine has finished: line by line to
// `verbose`, or in chunks that are dropped. A refusal of the engine comes back
// as the failure of a query.
void DrainOutput(ThrowStatusWrapper *status, IService *service, const TFbServiceVerbose &verbose)
{
    const unsigned char request = verbose ? isc_info_svc_line : isc_info_svc_to_eof;
    std::vector<unsigned char> answer(AnswerBufferSize);
    for (;;) {
        service->query(status, 0, nullptr, 1, &request, static_cast<unsigned>(answer.size()), answer.data());
        bool more = false;
        const unsigned char *p = answer.data();
        const unsigned char *const end = p + answer.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char item = *p++;
            if (item == isc_info_truncated || item == isc_info_data_not_ready) {
                more = true;
                continue;
            }
            if (item != request || end - p < 2)
                throw EDatabaseError("The engine's service answered with an unknown item " + std::to_string(item));
            const unsigned length = ReadLength(p);
            p += 2;
            if (static_cast<std::size_t>(end - p) < length)
                throw EDatabaseError("The engine's service answer overruns its buffer");
            if (length > 0) {
                more = true;
                if (verbose)
                    verbose(std::string(reinterpret_cast<const char *>(p), length));
            }
            p += length;
        }
        if (!more)
            return;
    }
}

// Starts the action that `fill` puts into the request and waits for its end.
template <typename TFill>
void RunService(const TFbServiceParams &params, const TFbServiceVerbose &verbose, TFill fill)
{
    FbApi::Call([&] {
        FbApi::TStatus status;
        FbApi::TRef<IService> service = AttachServiceManager(status.Get(), params);
        const TBuilder spb = NewBuilder(status.Get(), IXpbBuilder::SPB_START);
        fill(status.Get(), spb.get());
        service->start(status.Get(), spb->getBufferLength(status.Get()), spb->getBuffer(status.Get()));
        DrainOutput(status.Get(), service.get(), verbose);
        // A successful detach releases the interface itself.
        service->detach(status.Get());
        (void)service.release();
    });
}

// The restore service ends without an error on a backup that stops short:
// it leaves the new database shut down for maintenance, as it keeps it until
// its last step. Only a database it brought on line holds the whole backup.
// The state is read from the database's header page through the statistics
// service, which needs no attachment.
void ConfirmRestoredOnline(const TFbServiceParams &params, const std::string &database)
{
    std::string attributes;
    RunService(params, [&](const std::string &line) {
        if (line.find("Attributes") != std::string::npos)
            attributes = line;
    }, [&](ThrowStatusWrapper *status, IXpbBuilder *spb) {
        spb->insertTag(status, isc_action_svc_db_stats);
        spb->insertString(status, isc_spb_dbname, database.c_str());
        spb->insertInt(status, isc_spb_options, isc_spb_sts_hdr_pages);
    });
    if (attributes.find("shutdown") != std::string::npos || attributes.find("maintenance") != std::string::npos)
        throw EDatabaseError("The restore did not complete: the backup is incomplete or damaged");
}

// The database path as the server attaches to it.
TFbConnectionParams ServerConnection(const TFbServiceParams &params, const std::string &database)
{
    TFbConnectionParams connection;
    connection.Database = (params.Host.empty() ? "" : params.Host + ":") + database;
    connection.User = params.User;
    connection.Password = params.Password;
    return connection;
}

} // namespace

bool FbDropDatabase(const TFbServiceParams &params, const std::string &database)
{
    // The service that made the database may hold it a moment longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        try {
            TFbAttachment::Attach(ServerConnection(params, database)).Drop();
            return true;
        } catch (const EFbError &) {
            std::error_code error;
            if (!std::filesystem::exists(database, error) && !error)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void FbBackupDatabase(const TFbServiceParams &params, const std::string &database, const std::string &backupFile,
                      const TFbServiceVerbose &verbose)
{
    RunService(params, verbose, [&](ThrowStatusWrapper *status, IXpbBuilder *spb) {
        spb->insertTag(status, isc_action_svc_backup);
        spb->insertString(status, isc_spb_dbname, database.c_str());
        spb->insertString(status, isc_spb_bkp_file, backupFile.c_str());
        if (verbose)
            spb->insertTag(status, isc_spb_verbose);
    });
}

void FbRestoreDatabase(const TFbServiceParams &params, const std::string &backupFile, const std::string &database,
                       TFbRestoreOptions options, const TFbServiceVerbose &verbose)
{
    // Only a database this restore made is its own to take away again.
    std::error_code error;
    const bool absent = !std::filesystem::exists(database, error) && !error;
    try {
        RunService(params, verbose, [&](ThrowStatusWrapper *status, IXpbBuilder *spb) {
            spb->insertTag(status, isc_action_svc_restore);
            spb->insertString(status, isc_spb_bkp_file, backupFile.c_str());
            spb->insertString(status, isc_spb_dbname, database.c_str());
            // The engine takes one of the two; replacing also creates a missing file.
            spb->insertInt(status, isc_spb_options, options.Replace ? isc_spb_res_replace : isc_spb_res_create);
            if (verbose)
                spb->insertTag(status, isc_spb_verbose);
        });
        ConfirmRestoredOnline(params, database);
    } catch (...) {
        if (absent && std::filesystem::exists(database, error))
            FbDropDatabase(params, database);
        throw;
    }
}

void FbRepairDatabase(const TFbServiceParams &params, const std::string &database, TFbRepairOptions options,
                      const TFbServiceVerbose &verbose)
{
    const std::pair<bool, int> bits[] = {
        {options.ValidateDatabase, isc_spb_rpr_validate_db},
        {options.ValidateFull, isc_spb_rpr_full},
        {options.Sweep, isc_spb_rpr_sweep_db},
        {options.Mend, isc_spb_rpr_mend_db},
        {options.ListLimboTransactions, isc_spb_rpr_list_limbo_trans},
        {options.CheckDatabase, isc_spb_rpr_check_db},
        {options.IgnoreChecksums, isc_spb_rpr_ignore_checksum},
        {options.KillShadows, isc_spb_rpr_kill_shadows},
    };
    int flags = 0;
    for (const auto &[set, bit] : bits)
        if (set)
            flags |= bit;
    RunService(params, verbose, [&](ThrowStatusWrapper *status, IXpbBuilder *spb) {
        spb->insertTag(status, isc_action_svc_repair);
        spb->insertString(status, isc_spb_dbname, database.c_str());
        spb->insertInt(status, isc_spb_options, flags);
    });
}

} // namespace kroshare
