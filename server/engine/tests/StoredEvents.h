#pragma once

#include "model/events/uCvEvent.h"
#include "model/users/uCvUser.h"
#include "testing/uStoredRecord.h"

#include <functional>
#include <string>

using namespace model;

// Committed events and users for the event tests. The calling thread must
// have a database open for the item layer.

// An event of the controller with one state of the mode at the time, which
// is also its event time; `more` fills in the rest. Answers its key.
inline int StoredEvent(int r3300Id, const std::string &mode, TDateTime time,
                       const std::function<void(TCvEvent &)> &more = {})
{
    return Stored<TCvEvent>([&](TCvEvent &event) {
        event.SetR3300ID(r3300Id);
        event.AppendState(mode, time);
        event.SetEventTime(time);
        if (more)
            more(event);
    });
}

// A user with its automatic e-mail and SMS choices.
inline void StoredUser(const char *name, bool email, const char *address, bool sms, const char *number)
{
    Stored<TCvUser>([&](TCvUser &u) {
        u.SetUserName(name);
        u.SetAutoEmail(email);
        u.SetEMail(address);
        u.SetAutoSMS(sms);
        u.SetSMSNumber(number);
    });
}
