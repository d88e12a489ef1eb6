#pragma once

// The Firebird OO API as the units of this library use it. Only .cpp files
// include this header; the public headers forward-declare what they need.

#include "KroShare/uFbClient.h"

#include <firebird/Interface.h>

#include <memory>
#include <string>

namespace kroshare {

namespace FbApi {

inline Firebird::IMaster *Master()
{
    return Firebird::fb_get_master_interface();
}

inline Firebird::IUtil *Util()
{
    return Master()->getUtilInterface();
}

// The status of one sequence of calls; the OO API wants it disposed.
class TStatus {
public:
    TStatus() : FWrapper(Master()->getStatus()) {}
    ~TStatus() { FWrapper.dispose(); }
    TStatus(const TStatus &) = delete;
    TStatus &operator=(const TStatus &) = delete;

    Firebird::ThrowStatusWrapper *Get() { return &FWrapper; }

private:
    Firebird::ThrowStatusWrapper FWrapper;
};

struct TReleaser {
    void operator()(Firebird::IReferenceCounted *object) const { object->release(); }
};

struct TDisposer {
    void operator()(Firebird::IDisposable *object) const { object->dispose(); }
};

template <typename T>
using TRef = std::unique_ptr<T, TReleaser>;

std::string FormatStatus(Firebird::IStatus *status);
// Whether the status tells of a lost attachment (see EFbErrorBase).
bool StatusConnectionLost(Firebird::IStatus *status);

// Runs an OO API call sequence and turns its failure into EFbError.
template <typename TCall>
decltype(auto) Call(TCall call)
{
    try {
        return call();
    } catch (const Firebird::FbException &e) {
        RaiseFbError(e);
    }
}

} // namespace FbApi

} // namespace kroshare
