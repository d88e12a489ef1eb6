/*
 * Opens, detaches and drops Firebird attachments through the OO API and turns that API's
 * exceptions into this library's own. Create and Attach both end in Open, which builds the
 * parameter block and hands the interface it gets to a TFbAttachment, its one owner. Failures go
 * through RaiseFbError, which notes whether the status vector tells of a lost connection;
 * FbConnectionLost later reads that answer back from the exception. Detach and Drop raise when
 * they fail, while Close, which serves the destructor and move assignment, only logs.
 */
#include "KroShare/uFbClient.h"

#include "KroShare/uFbApi.h"
#include "KroShare/uKroLog.h"

#include <algorithm>
#include <array>
#include <ibase.h>
#include <cstring>
#include <memory>
#include <utility>

namespace kroshare {

namespace {

using Firebird::ThrowStatusWrapper;
using FbApi::Master;
using FbApi::FormatStatus;
using TFbStatus = FbApi::TStatus;
using TFbReleaser = FbApi::TReleaser;
using TFbDisposer = FbApi::TDisposer;

using TFbDpb = std::unique_ptr<Firebird::IXpbBuilder, TFbDisposer>;

// The password goes into the parameter block only; Firebird never quotes it
// back in a status text.
TFbDpb BuildDpb(ThrowStatusWrapper *status, const TFbConnectionParams &params, bool create)
{
    TFbDpb dpb(Master()->getUtilInterface()->getXpbBuilder(status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    // An empty field adds no item at all, so the block never carries an empty user, password, role
    // or character set.
    if (!params.User.empty())
        dpb->insertString(status, isc_dpb_user_name, params.User.c_str());
    if (!params.Password.empty())
        dpb->insertString(status, isc_dpb_password, params.Password.c_str());
    if (!params.Role.empty())
        dpb->insertString(status, isc_dpb_sql_role_name, params.Role.c_str());
    if (!params.Charset.empty())
        dpb->insertString(status, isc_dpb_lc_ctype, params.Charset.c_str());
    if (create)
        dpb->insertInt(status, isc_dpb_page_size, static_cast<int>(params.PageSize));
    // The same dialect that TFbStatement passes to prepare.
    dpb->insertInt(status, isc_dpb_sql_dialect, 3);
    return dpb;
}

// Called from Close, which must not throw; building the text allocates, so even a failure to log
// is swallowed here.
void LogDetachFailure(const Firebird::FbException &e) noexcept
{
    try {
        KroLog("Detaching from the database failed: " + FormatStatus(e.getStatus()), kltError);
    } catch (...) {
    }
}

// Asked to confirm a shutdown of the client library: a stop signal's is
// declined, any other confirmed.
int DeclineSignalShutdown(int reason, int, void *)
{
    // To the client library a nonzero answer means that the shutdown must not go ahead.
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void FbLeaveStopSignalsToTheProgram()
{
    ISC_STATUS_ARRAY status{};
    if (fb_shutdown_callback(status, DeclineSignalShutdown, fb_shut_confirmation, nullptr) != 0)
        throw EDatabaseError("The Firebird client's shutdown on signals could not be declined");
}

std::string FbApi::FormatStatus(Firebird::IStatus *status)
{
    std::array<char, 4096> text{};
    Util()->formatStatus(text.data(), text.size(), status);
    // strnlen keeps the read inside the array even if no terminator was written.
    return std::string(text.data(), strnlen(text.data(), text.size()));
}

// The codes may stand anywhere in the vector: a lost connection is often
// reported under a first code of the failed operation.
bool FbApi::StatusConnectionLost(Firebird::IStatus *status)
{
    static constexpr std::array Lost{isc_network_error, isc_net_read_err,    isc_net_write_err,
                                     isc_conn_lost,     isc_lost_db_connection, isc_att_shutdown,
                                     isc_shutdown,      isc_bad_db_handle};
    const ISC_STATUS *vector = status->getErrors();
    // The vector is a run of tagged arguments. For {isc_arg_gds, code, isc_arg_string, text,
    // isc_arg_gds, isc_net_read_err, isc_arg_end} the loop looks at cells 0, 2 and 4 and answers
    // true at 4. A wrong step would read values as tags and could miss the end mark.
    while (vector[0] != isc_arg_end) {
        const ISC_STATUS kind = vector[0];
        if (kind == isc_arg_gds && std::find(Lost.begin(), Lost.end(), vector[1]) != Lost.end())
            return true;
        // A counted text takes three cells, every other argument two.
        vector += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

bool FbConnectionLost(const std::exception &e) noexcept
{
    if (dynamic_cast<const EDatabaseConnectionLost *>(&e))
        return true;
    // EDatabaseConnectionLost carries no flag and counts by its type alone; a Firebird error
    // counts by the flag set when it was raised. The pointer casts give null for other exceptions
    // instead of throwing.
    const auto *failure = dynamic_cast<const EFbErrorBase *>(&e);
    return failure && failure->ConnectionLost();
}

void RaiseFbError(const Firebird::FbException &e)
{
    Firebird::IStatus *status = e.getStatus();
    const ISC_STATUS *errors = status->getErrors();
    // The code is taken only when the vector opens with a GDS argument; otherwise GDSCode is 0.
    const std::intptr_t gdsCode = errors[0] == isc_arg_gds ? errors[1] : 0;
    throw EFbError(FormatStatus(status), isc_sqlcode(errors), gdsCode, FbApi::StatusConnectionLost(status));
}

TFbAttachment TFbAttachment::Create(const TFbConnectionParams &params)
{
    return Open(params, true);
}

TFbAttachment TFbAttachment::Attach(const TFbConnectionParams &params)
{
    return Open(params, false);
}

TFbAttachment TFbAttachment::Open(const TFbConnectionParams &params, bool create)
{
    try {
        TFbStatus status;
        const std::unique_ptr<Firebird::IProvider, TFbReleaser> provider(Master()->getDispatcher());
        const TFbDpb dpb = BuildDpb(status.Get(), params, create);
        const unsigned length = dpb->getBufferLength(status.Get());
        // The buffer belongs to dpb, which therefore has to live until the create or attach call
        // has returned.
        const unsigned char *buffer = dpb->getBuffer(status.Get());
        const char *database = params.Database.c_str();
        return TFbAttachment(create ? provider->createDatabase(status.Get(), database, length, buffer)
                                    : provider->attachDatabase(status.Get(), database, length, buffer));
    } catch (const Firebird::FbException &e) {
        RaiseFbError(e);
    }
}

TFbAttachment::~TFbAttachment()
{
    Close();
}

// The source is left empty, so its destructor has nothing to detach.
TFbAttachment::TFbAttachment(TFbAttachment &&other) noexcept
    : FAttachment(std::exchange(other.FAttachment, nullptr))
{
}

TFbAttachment &TFbAttachment::operator=(TFbAttachment &&other) noexcept
{
    // Without this test a self-move would detach the object's own attachment.
    if (this != &other) {
        Close();
        FAttachment = std::exchange(other.FAttachment, nullptr);
    }
    return *this;
}

// A successful detach or drop releases the interface; after a failure it is
// still ours.
void TFbAttachment::Detach()
{
    if (!FAttachment)
        return;
    try {
        TFbStatus status;
        FAttachment->detach(status.Get());
    } catch (const Firebird::FbException &e) {
        RaiseFbError(e);
    }
    // Reached only after success, since RaiseFbError does not return; that is how a failed detach
    // leaves the object attached.
    FAttachment = nullptr;
}

void TFbAttachment::Drop()
{
    if (!FAttachment)
        throw EAssertionFailed("TFbAttachment.Drop: no database attached");
    try {
        TFbStatus status;
        FAttachment->dropDatabase(status.Get());
    } catch (const Firebird::FbException &e) {
        RaiseFbError(e);
    }
    FAttachment = nullptr;
}

void TFbAttachment::Close() noexcept
{
    // The object is empty from here on, whatever the detach does.
    Firebird::IAttachment *attachment = std::exchange(FAttachment, nullptr);
    if (!attachment)
        return;
    try {
        TFbStatus status;
        attachment->detach(status.Get());
        return;
    } catch (const Firebird::FbException &e) {
        LogDetachFailure(e);
    } catch (...) {
    }
    // Only a failed detach gets here. Our reference is then still held and has to be given up by
    // hand; after a success this would be a second release.
    attachment->release();
}

} // namespace kroshare
