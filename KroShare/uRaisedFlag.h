#pragma once

namespace kroshare {

// Sets a flag for the life of the object and clears it on every way out of
// the scope, exceptions included: the "busy" flags that turn a re-entrant
// call into no operation. The flag must outlive the object; one thread.
class TRaisedFlag {
public:
    explicit TRaisedFlag(bool &flag) : FFlag(flag) { FFlag = true; }
    ~TRaisedFlag() { FFlag = false; }
    TRaisedFlag(const TRaisedFlag &) = delete;
    TRaisedFlag &operator=(const TRaisedFlag &) = delete;

private:
    bool &FFlag;
};

} // namespace kroshare
