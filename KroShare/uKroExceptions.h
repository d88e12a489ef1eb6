#pragma once

#include <exception>
#include <string>

namespace kroshare {

// The root of the system's exceptions. Every class answers the system's own
// class name, because log lines and replies quote it.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}

    const char *what() const noexcept override { return FMessage.c_str(); }
    const std::string &Message() const noexcept { return FMessage; }
    virtual const char *ClassName() const noexcept { return "Exception"; }

private:
    std::string FMessage;
};

// Declares an exception class that answers its own name.
#define KRO_DECLARE_EXCEPTION(Name, Base)                                            \
    class Name : public Base {                                                       \
    public:                                                                          \
        using Base::Base;                                                            \
        const char *ClassName() const noexcept override { return #Name; }          \
    }

KRO_DECLARE_EXCEPTION(EAssertionFailed, Exception);
KRO_DECLARE_EXCEPTION(EConvertError, Exception);
KRO_DECLARE_EXCEPTION(EInOutError, Exception);
KRO_DECLARE_EXCEPTION(EOSError, Exception);
KRO_DECLARE_EXCEPTION(ERangeError, Exception);
KRO_DECLARE_EXCEPTION(EListError, Exception);

// The class name a log line shows for any exception: the system's name for
// ours, "EOutOfMemory" for an allocation failure, "Exception" otherwise.
std::string ExceptionClassName(const std::exception &e);

} // namespace kroshare
