#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uFileIDSequencer.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"

#include <string>
#include <string_view>
#include <vector>

namespace emaildispatcher {

// An e-mail could not be queued; nothing of it was left in the outbox.
KRO_DECLARE_EXCEPTION(EEmailOutbox, Exception);

// Every outbox folder holds at most this many e-mails, Email0 to Email1023.
inline constexpr int MaxEmailFolders = 1024;

// The window that is open the whole day: 00:00:00.000 to 23:59:59.999.
inline constexpr TDateTime WholeDayStart{};
inline constexpr TDateTime WholeDayEnd{(MSecsPerDay - 1.0) / MSecsPerDay};

// What a producer gives for one e-mail (or SMS).
struct TEmailParameters {
    // The controller the e-mail concerns; 0 for none.
    int R3300ID = 0;
    std::string Subject;
    // One recipient; for an SMS the phone number.
    std::string Address;
    // Files copied into the e-mail's folder; paths of missing files are skipped.
    std::vector<std::string> AttachmentPaths;
    std::vector<std::string> HeaderLines;
    std::string SenderAddress;
    std::string SenderDescription;
    TDateTime Expiry;
    // True: an e-mail that ends unsent is deleted; false: it goes to the trash.
    bool Delete = true;
    int RetryInterval = 60;
    int RetriesMax = 1;
    bool RaiseVeltoAlarm = false;
    // Not sent before this time.
    TDateTime Schedule;
    // Times of day between which the e-mail may be sent.
    TDateTime WindowStart = WholeDayStart;
    TDateTime WindowEnd = WholeDayEnd;
    std::vector<std::string> MessageLines;
    int Priority = 0;
    bool LogSession = false;
    bool IsTest = false;
    int TestId = 0;
};

// Queues e-mails into one outbox folder, one folder Email<n> per e-mail.
// An e-mail is built whole in a hidden folder of the outbox folder and only
// then renamed to the first free Email<n> (never replacing one), after every
// file in it was flushed: the sending thread, a restart after a crash and
// other writers see a complete e-mail or none.
//
// One thread uses a writer; several writers, in threads or processes, may
// share an outbox folder and the counter file (each draw locks the file).
class TEmailOutbox {
public:
    // Creates the outbox folder when missing and removes the hidden folders
    // that writers of an earlier run left half built. counterFile is
    // EmailIds.txt, the same for every writer. objectKey keys the e-mail
    // object files' cipher.
    TEmailOutbox(std::string outboxFolder, std::string counterFile,
                 std::string objectKey = std::string(DefaultEmailObjectKey));

    // Stores the [SMS] templates and allows AddSMS.
    void EnableSMS(std::string subjectTemplate, std::string addressTemplate, std::string messageTemplate);

    // Queues one e-mail with Status "WAIT". False, queueing nothing, when an
    // attachment that exists cannot be copied. Raises EEmailOutbox, queueing
    // nothing, when all MaxEmailFolders numbers are taken or a file cannot be
    // written.
    bool AddEmail(const TEmailParameters &parameters);
    // Queues one SMS as an e-mail to the gateway: subject and address from
    // their templates with every "sms-number" replaced by the phone number
    // (parameters.Address), the message from its template with every
    // "sms-message" replaced by the message lines joined by line breaks, any
    // letter case. False when SMS are not enabled; else as AddEmail.
    bool AddSMS(const TEmailParameters &parameters);
    // Queues an object the caller prepared; its Status stays as set, its Id
    // and Timestamp are drawn now, the copied attachments' names are added
    // (attachments that cannot be copied are left out). Raises as AddEmail.
    // Answers the e-mail's folder.
    std::string AddEmailObject(TEmailObject &email, const std::vector<std::string> &attachmentPaths,
                               const std::vector<std::string> &messageLines,
                               const std::vector<std::string> &headerLines);

    const std::string &OutboxFolder() const { return FOutboxFolder; }

private:
    class TNewFolder;

    // Constant after construction.
    std::string FOutboxFolder;
    std::string FObjectKey;
    TFileIDSequencer FCounter;

    bool FSMSEnabled = false;
    std::string FSMSSubject;
    std::string FSMSAddress;
    std::string FSMSMessage;
};

} // namespace emaildispatcher
