#pragma once

#include "adminutility/uIniFileModel.h"

#include "KroShare/uKroDateTime.h"

#include <string>

using namespace kroshare;

namespace adminutility {

// The keys of CvEmailDispatcher.ini that the utility edits or shows.
struct TEmailSettings {
    // [Server]
    std::string Server_Host;
    int Server_Port = 0;
    bool Server_UseSSL = false;
    bool Server_UseTLS = false;
    // Read only: a save removes "username", "password" and "encrypted"; the
    // account lives in the credentials store.
    std::string Server_Username;
    // "encrypted" deciphered.
    std::string Server_Password;
    // "encrypted" as stored.
    std::string Server_Encrypted;
    // Whole minutes; the file holds seconds.
    int Server_Retry_Interval = 0;
    // [Directories]
    std::string Directory_Alarms_Drop;
    std::string Directory_Immediate_Drop;
    std::string Directory_Exports_Drop;
    std::string Directory_Summaries;
    std::string Directory_Exports;
    std::string Directory_Log;
    // The test folders: read only, never written.
    std::string Directory_Email_Test;
    std::string Directory_Email_Test_Result;
    std::string Directory_SMS_Test;
    std::string Directory_SMS_Test_Result;
    // [Notifications]
    bool Notifications_Enabled = false;
    std::string Notifications_Limits_Filename;
    std::string Notifications_Sender_Name;
    std::string Notifications_Sender_Address;
    // Times of day.
    TDateTime Notifications_Time_Window_Start;
    TDateTime Notifications_Time_Window_Stop;
    int Notifications_Limit = 0;
    bool Notifications_Full_Summary = false;
    // [SMS], stored enciphered as one stream.
    std::string SMS_Address;
    std::string SMS_Subject;
    std::string SMS_Message;
    // [Export]
    bool Export_Enabled = false;
    // Addresses separated by ",".
    std::string Export_Email;
    std::string Export_Company;
    std::string Export_Facility;
    std::string Export_City;
    std::string Export_Country_Code;
    TDateTime Export_Schedule;
    int Export_FileSize = 0;
    std::string Export_Sender_Address;
    std::string Export_Sender_Description;

    // What the Email Settings page shows before it is saved, for test
    // e-mails and the support e-mail; never written.
    std::string Temp_Server_Host;
    int Temp_Server_Port = 0;
    bool Temp_Server_UseSSL = false;
    bool Temp_Server_UseTLS = false;
    std::string Temp_Server_Username;
    std::string Temp_Server_Password;
    std::string Temp_Server_Encrypted;
    int Temp_Server_Retry_Interval = 0;
    std::string Temp_Server_Sender_Address;
    std::string Temp_Server_Sender_Description;
};

// The utility's model of the e-mail dispatcher's settings file. Each key is
// read as the dispatcher reads it, a missing one as the dispatcher's
// default. The enciphered texts use the dispatcher's key text from the
// credentials store in the base folder.
class TIniFileCvEmailDispatcher : public TIniFileModel {
public:
    // Nothing is read yet.
    explicit TIniFileCvEmailDispatcher(std::string fileName);

    // Fills Settings() from the file; a missing file gives the defaults.
    void Read();

    TEmailSettings &Settings() { return FSettings; }
    const TEmailSettings &Settings() const { return FSettings; }

private:
    std::vector<TIniWrite> Writes() const override;
    void Saved() override;

    TEmailSettings FSettings;
    // The fields as Read gave them: a field that differs has been changed.
    TEmailSettings FRead;
    // The dispatcher's key text of the stored password and the [SMS] texts.
    std::string FPasswordKey;
    // "retry_interval" as the file held it, in seconds.
    int FRetryIntervalSeconds = 0;
};

} // namespace adminutility
