/*
 * Runs a Python SMTP server for a test and hands back what it received. The constructor turns the
 * options into script arguments, makes a certificate where TLS is wanted and starts the process.
 * Behaviour, counts and sessions then go through control calls, while messages are read straight
 * from the files the server writes into the folder. The waits poll the counts.
 */
#include "testing/uSmtpSink.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// 64 << 20 is 67108864 bytes; Sessions() gets the recorded traffic of the connections in a single
// answer.
constexpr std::size_t MaxControlReply = 64 << 20;

// Also handed to TSimulatorProcess as its thrower, so failures of the process and its control
// calls arrive as ESmtpSink.
[[noreturn]] void Raise(const std::string &message)
{
    throw ESmtpSink(message);
}

// The folder is emptied first because process ids come round again: a 1.json left by an earlier
// run would pass for a message of this one.
std::filesystem::path MakeFolder()
{
    static std::atomic<int> counter{0};
    const auto folder = std::filesystem::temp_directory_path() /
                        ("velto-smtpsink-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "certs");
    return folder;
}

std::string Script()
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (source == nullptr)
        Raise("VELTO_SOURCE_DIR is not set: cannot find the SMTP sink");
    return (std::filesystem::path(source) / "testing" / "smtpsink" / "smtp_sink.py").string();
}

std::string ReadWhole(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        Raise("The SMTP sink's record " + file.string() + " cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tests the condition before the time, so even a limit of zero tests it once. An exception from
// the condition ends the wait.
template <typename TCondition>
bool WaitFor(TCondition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace

// Members are initialised in the order of their declaration: the folder with its "certs" exists
// before the authority gets that path, and the address before Host() is used below.
TSmtpSink::TSmtpSink(TSmtpSinkOptions options)
    : FOptions(std::move(options)), FFolder(MakeFolder()), FAddress(std::vector<int>{}), FAuthority(FFolder / "certs")
{
    std::vector<std::string> arguments{Script(), "--address", Host(), "--folder", FFolder.string()};
    switch (FOptions.Security) {
    case TSmtpSinkSecurity::Plain: arguments.insert(arguments.end(), {"--security", "plain"}); break;
    case TSmtpSinkSecurity::StartTls: arguments.insert(arguments.end(), {"--security", "starttls"}); break;
    case TSmtpSinkSecurity::ImplicitTls: arguments.insert(arguments.end(), {"--security", "implicit"}); break;
    }
    // A plain sink gets no certificate, whatever the options name.
    if (FOptions.Security != TSmtpSinkSecurity::Plain) {
        const auto certs = FFolder / "certs";
        TTestCertificateFiles files;
        switch (FOptions.Certificate) {
        case TSmtpSinkCertificate::SelfSigned:
            files = MakeSelfSignedServerCertificate(certs, "smtp-sink", {.IPAddresses = {Host()}});
            break;
        case TSmtpSinkCertificate::TestAuthority:
            files = FAuthority.IssueServerCertificate("smtp-sink", {.IPAddresses = {Host()}});
            break;
        // The clients connect to an IP address, which this certificate does not name. Its
        // authority is the one of CaFile(), so a client trusting that can still fail on the name
        // alone.
        case TSmtpSinkCertificate::OtherHost:
            files = FAuthority.IssueServerCertificate("smtp-sink", {.HostNames = {"mail.elsewhere.invalid"}});
            break;
        }
        arguments.insert(arguments.end(), {"--cert", files.Certificate.string(), "--key", files.Key.string()});
    }
    if (FOptions.MaxTls11)
        arguments.push_back("--max-tls11");
    // The password is passed only along with a user; an empty user name still counts as one.
    if (FOptions.User)
        arguments.insert(arguments.end(), {"--user", *FOptions.User, "--password", FOptions.Password});
    // Joined with commas: PLAIN and LOGIN give "PLAIN,LOGIN". An empty list still passes the
    // option, with an empty value.
    std::string mechanisms;
    for (const std::string &mechanism : FOptions.Mechanisms)
        mechanisms += (mechanisms.empty() ? "" : ",") + mechanism;
    arguments.insert(arguments.end(), {"--mechanisms", mechanisms});

    FProcess = std::make_unique<TSimulatorProcess>(TSimulatorProcess::TSettings{
        .Name = "SMTP sink", .FileTag = "smtpsink", .Arguments = arguments, .MaxReply = MaxControlReply,
        .Throw = Raise});
    // This is the SMTP port; the control port is another field of the same line, used inside
    // TSimulatorProcess.
    FPort = FProcess->ReadyNumber("port");
}

TSmtpSink::~TSmtpSink()
{
    // The process goes first, as it could still write records into the folder while that is being
    // removed.
    FProcess.reset();
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

void TSmtpSink::SetMode(const TSmtpSinkMode &mode)
{
    // Fields left at their defaults are sent too, so a mode with only Silent set switches an
    // earlier Hold off.
    FProcess->Call({{"cmd", "mode"},
                    {"rcpt", mode.RcptReply},
                    {"auth_fail", mode.RefuseAuth},
                    {"hold", mode.Hold},
                    {"close", mode.Close},
                    {"silent", mode.Silent}});
}

void TSmtpSink::Release()
{
    FProcess->Call({{"cmd", "release"}});
}

// Each count asks anew, so values from two calls, such as Received() and Held(), may belong to
// different moments.
nlohmann::json TSmtpSink::Status()
{
    return FProcess->Call({{"cmd", "status"}});
}

int TSmtpSink::Received()
{
    return Status().at("received").get<int>();
}

int TSmtpSink::Held()
{
    return Status().at("held").get<int>();
}

int TSmtpSink::Connections()
{
    return Status().at("connections").get<int>();
}

// More messages than asked for also end the wait. Running out of time answers false, while a
// failed control call raises.
bool TSmtpSink::WaitReceived(int count, std::chrono::milliseconds limit)
{
    return WaitFor([&] { return Received() >= count; }, limit);
}

bool TSmtpSink::WaitHeld(int count, std::chrono::milliseconds limit)
{
    return WaitFor([&] { return Held() >= count; }, limit);
}

std::vector<TSmtpSinkMessage> TSmtpSink::Messages() const
{
    std::vector<TSmtpSinkMessage> messages;
    // The .json is renamed into place last: where it is, the .eml is whole.
    for (int number = 1; std::filesystem::exists(FFolder / (std::to_string(number) + ".json")); ++number) {
        const auto record = nlohmann::json::parse(ReadWhole(FFolder / (std::to_string(number) + ".json")));
        TSmtpSinkMessage message;
        message.MailFrom = record.at("mail_from").get<std::string>();
        message.RcptTos = record.at("rcpt_tos").get<std::vector<std::string>>();
        message.AuthUser = record.at("auth_user").get<std::string>();
        message.Tls = record.at("tls").get<bool>();
        // Read in binary, so the CR LF line ends stay as received.
        message.Raw = ReadWhole(FFolder / (std::to_string(number) + ".eml"));
        messages.push_back(std::move(message));
    }
    return messages;
}

// Both texts carry one byte per code point, so JsonTextToBytes has to turn them back before they
// are compared with raw traffic.
std::vector<TSmtpSinkSession> TSmtpSink::Sessions()
{
    std::vector<TSmtpSinkSession> sessions;
    for (const auto &record : FProcess->Call({{"cmd", "sessions"}}).at("sessions"))
        sessions.push_back({FProcess->JsonTextToBytes(record.at("clear").get<std::string>()),
                            FProcess->JsonTextToBytes(record.at("tls").get<std::string>())});
    return sessions;
}
