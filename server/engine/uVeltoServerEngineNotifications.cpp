// Engine operations that notify people of an event: one e-mail drop file
// for the e-mail dispatcher, to the users' automatic lists, a site's own
// addresses or the addresses a user gives.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroLog.h"
#include "model/events/uCvEvent.h"
#include "model/rules/uCvEventUtils.h"
#include "server/settings/uServerParameters.h"
#include "server/state/uSimpleMail.h"
#include "server/state/uSiteEmails.h"

// Builds one mail for one event and decides who receives it. RemoteNotifyEvent filters by the
// event's alarm type and picks the addressees. It then calls EmailEvent, which fills a single mail
// record from the server's e-mail settings and the event and hands it to TSimpleMail.
// RemoteNotifyEvent passes postFailure as true, so a failed mail is logged and posted as a local
// message instead of reaching its caller.
void TVeltoServerEngine::EmailEvent(const std::string &addresses, const std::string &smsNumbers, bool userRequested,
                                    bool postFailure, const TCvEvent &event)
{
    try {
        const auto &settings = ServerParameters().Email;
        TSimpleMailParams mail;
        mail.UserRequested = userRequested;
        mail.SiteID = event.GetR3300ID();
        mail.Sitename = GetSitename(event.GetR3300ID());
        mail.FromName = settings.MailFromAddrDes;
        mail.From = settings.MailFromAddr;
        mail.Addresses = addresses;
        mail.SMSNumbers = smsNumbers;
        mail.Subject = settings.MailSubjectHdr;
        mail.BodyText = CvEventToEmailFormat(&event, mail.Sitename);
        TSimpleMail::SendAttachments(mail);
    } catch (const std::exception &e) {
        KroLog("TVeltoServerEngine.EmailEvent, " + std::string(e.what()), kltException);
        if (!postFailure)
            throw;
        // With postFailure set the exception ends here, so a failure at one site address does not
        // keep RemoteNotifyEvent from trying the next.
        TCVLocalMessage::SendMessage("IMLEVENT_EMAILSENDFAIL", "");
    }
}

void TVeltoServerEngine::RemoteNotifyEvent(const TCvEvent &event, bool userRequested)
{
    if (!NotifyOnEventType(event.GetVeltoAlarmTypeId()))
        return;
    // A user's request goes to the automatic lists even when mail is sent per site. One non-empty
    // list is enough for the single mail that carries both.
    if (!ServerParameters().Email.EmailPerSite || userRequested) {
        const std::string emails = AutoNotifyEMailList();
        const std::string numbers = AutoNotifySMSList();
        if (!emails.empty() || !numbers.empty())
            EmailEvent(emails, numbers, userRequested, true, event);
        return;
    }
    // A null result means no mail for the site. Otherwise each address gets a mail of its own,
    // without SMS numbers.
    if (const std::vector<std::string> *addresses = FSiteEmails->GetSiteEmails(event.GetR3300ID()))
        for (const std::string &address : *addresses)
            EmailEvent(address, "", false, true, event);
}
