/*
 * Checks that TTestEmailObject carries a request for a test e-mail through an INI file and back.
 * FullRequest supplies an object with every tested field set; tests save it and load it with
 * another object, or write the INI text by hand to reach cases SaveToDisk would not produce. Some
 * values are enciphered in one stream that runs through them in file order, so writer and reader
 * must share both the key and the sequence. A missing file is reported by a false result, an
 * unusable one by an exception.
 */
#include "services/uTestEmailObject.h"

#include "KroShare/uBase64.h"
#include "KroShare/uBlowfish.h"
#include "KroShare/uIniFile.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;

namespace {

// Writer and reader must be built with the same text. It has 23 characters, of which the test with
// fresh cipher objects uses the first 16 as the Blowfish key and still gets its first value read
// back.
constexpr std::string_view Key = "hv5nq8zr2tw7mk4px9bl3cy";

// The port and both flags differ from the defaults of 25 and false, so a key that is not read back
// shows up. The subject brings non-ASCII text and the content a line break.
TTestEmailObject FullRequest()
{
    TTestEmailObject request(Key);
    request.Id = 42;
    request.Email = "operator@example.test";
    request.Subject = "Test e-mail — Grüße";
    request.SenderAddress = "velto@example.test";
    request.SenderDescription = "Velto Server";
    request.Content = "Line one\r\nLine two";
    request.SMTPServer = "mail.example.test";
    request.SMTPPort = 587;
    request.SMTPTLS = true;
    request.SMTPSSL = true;
    request.SMTPUsername = "mailer";
    request.SMTPPassword = "s3cret!";
    return request;
}

// Reduces a file to its section headers and key names in order. "[email]\r\nid=42\r\n" gives
// "[email]" and "id"; the final line break puts start at the size, 16, so no empty entry follows.
// A value spilling onto a second line would show as an extra entry.
std::vector<std::string> KeyLines(const std::string &content)
{
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        // Without a further line break end is npos, and substr cuts the oversized length down to
        // the rest of the text.
        const std::string line = content.substr(start, end - start);
        // A section header has no equals sign, so the whole line is kept. The first sign ends the
        // key, so Base64 padding in a value does no harm.
        keys.push_back(line.substr(0, line.find('=')));
        start = end == std::string::npos ? content.size() : end + 2;
    }
    return keys;
}

TEST(TestEmailObjectTest, WritesTheKeysInOrderAndAFreshReaderGetsEveryValueBack)
{
    TTempFolder folder;
    const std::string file = folder.File("Test42.ini");
    FullRequest().SaveToDisk(file);

    const std::string content = ReadWholeFile(file);
    EXPECT_EQ(KeyLines(content), (std::vector<std::string>{"[email]", "id", "email", "subject", "sender_address",
                                                           "sender_description", "content", "[smtp]", "server", "port",
                                                           "tls", "ssl", "username", "password"}));
    EXPECT_NE(content.find("tls=1\r\nssl=1\r\n"), std::string::npos);
    EXPECT_EQ(content.find("s3cret"), std::string::npos) << "the password is enciphered";
    // None of the plain values contains this word, not even the server's name, so a hit could come
    // from the user name alone.
    EXPECT_EQ(content.find("mailer"), std::string::npos) << "the user name is enciphered";
    // Readable and writable by the owner alone, as the file holds login data.
    EXPECT_EQ(FileMode(file), 0600u);

    TTestEmailObject read(Key);
    ASSERT_TRUE(read.LoadFromDisk(file));
    const TTestEmailObject expected = FullRequest();
    EXPECT_EQ(read.Id, expected.Id);
    EXPECT_EQ(read.Email, expected.Email);
    EXPECT_EQ(read.Subject, expected.Subject);
    EXPECT_EQ(read.SenderAddress, expected.SenderAddress);
    EXPECT_EQ(read.SenderDescription, expected.SenderDescription);
    EXPECT_EQ(read.Content, expected.Content) << "line breaks survive inside an enciphered value";
    EXPECT_EQ(read.SMTPServer, expected.SMTPServer);
    EXPECT_EQ(read.SMTPPort, expected.SMTPPort);
    EXPECT_TRUE(read.SMTPTLS);
    EXPECT_TRUE(read.SMTPSSL);
    EXPECT_EQ(read.SMTPUsername, expected.SMTPUsername);
    EXPECT_EQ(read.SMTPPassword, expected.SMTPPassword);

    // The same reader again, and a writer saving twice: each starts its stream afresh.
    TTestEmailObject writer = FullRequest();
    writer.SaveToDisk(file);
    writer.SaveToDisk(file);
    ASSERT_TRUE(read.LoadFromDisk(file));
    EXPECT_EQ(read.Content, expected.Content);
    EXPECT_EQ(read.SMTPPassword, expected.SMTPPassword);
}

TEST(TestEmailObjectTest, AMissingFileIsNoRequestAndMissingKeysTakeTheirDefaults)
{
    TTempFolder folder;
    TTestEmailObject read(Key);
    // Absence is an ordinary result here, told apart from a bad file, which raises.
    EXPECT_FALSE(read.LoadFromDisk(folder.File("Test1.ini")));

    // Holds little more than the id and recipient a request needs, and ends its lines with a bare
    // LF, which the reader has to take as well as the CR LF it writes.
    WriteWholeFile(folder / "Test1.ini", "[email]\nid=1\nemail=a@b.test\n[smtp]\ntls=7\n");
    ASSERT_TRUE(read.LoadFromDisk(folder.File("Test1.ini")));
    EXPECT_EQ(read.SMTPPort, 25);
    EXPECT_TRUE(read.SMTPTLS) << "any non-zero number is true";
    EXPECT_FALSE(read.SMTPSSL);
    EXPECT_EQ(read.Subject, "");
    EXPECT_EQ(read.SMTPUsername, "");
}

// Each value enciphered by an object of its own restarts the stream, so a
// reader that runs one stream through them all gets the later values wrong.
TEST(TestEmailObjectTest, ValuesEncipheredWithFreshCipherObjectsDoNotReadBack)
{
    TTempFolder folder;
    // Each call builds a new cipher object, so each value starts from the initial state instead of
    // continuing where the value before it ended.
    const auto alone = [](std::string_view plain) { return Base64Encode(TBlowfishCfb8(Key.substr(0, 16)).Encrypt(plain)); };
    WriteWholeFile(folder / "Test3.ini", "[email]\nid=3\nemail=a@b.test\nsubject=" + alone("Hello there") +
                                             "\ncontent=" + alone("The body of the test") + "\n");
    TTestEmailObject read(Key);
    ASSERT_TRUE(read.LoadFromDisk(folder.File("Test3.ini")));
    EXPECT_EQ(read.Subject, "Hello there") << "the first value starts the stream either way";
    // Asks for a difference and not for a particular wrong text. The load itself succeeds, since
    // the value is still valid Base64.
    EXPECT_NE(read.Content, "The body of the test");
}

TEST(TestEmailObjectTest, AReaderWithAnotherKeyGetsNoneOfTheSecrets)
{
    TTempFolder folder;
    FullRequest().SaveToDisk(folder.File("Test42.ini"));
    // Also 23 characters long, so it differs from Key in its text and not in its length.
    TTestEmailObject read("another key text of 23c");
    // A wrong key raises no error: the Base64 decodes as before and the plain id and recipient can
    // be read. The caller gets unusable text in the enciphered fields.
    ASSERT_TRUE(read.LoadFromDisk(folder.File("Test42.ini")));
    EXPECT_NE(read.SMTPPassword, "s3cret!");
    EXPECT_NE(read.Subject, FullRequest().Subject);
}

TEST(TestEmailObjectTest, APlainValueWithALineBreakStaysOnItsLine)
{
    TTempFolder folder;
    TTestEmailObject request = FullRequest();
    // The sender description is stored as plain text, where a raw line break would start a new INI
    // line. CR and LF each turn into a space, unlike in the enciphered content, which keeps its
    // breaks.
    request.SenderDescription = "Velto\r\nBcc: victim@example.test";
    request.SaveToDisk(folder.File("Test42.ini"));
    TTestEmailObject read(Key);
    ASSERT_TRUE(read.LoadFromDisk(folder.File("Test42.ini")));
    EXPECT_EQ(read.SenderDescription, "Velto  Bcc: victim@example.test");
    // The server stands in the section after the changed value, so reading it back shows that the
    // file's structure held.
    EXPECT_EQ(read.SMTPServer, "mail.example.test");
}

// One INI text that must be refused. Reason is a part of the expected message, and Id is what the
// object should hold after the exception.
struct TUnusableCase {
    const char *Name;
    std::string Content;
    // -1: the request's id is not known.
    int Id;
    const char *Reason;
};

TEST(TestEmailObjectTest, AnUnusableRequestRaisesWithItsReasonAndTheIdWhenKnown)
{
    const std::vector<TUnusableCase> cases = {
        {"no id", "[email]\nemail=a@b.test\n", -1, "no valid id"},
        {"id not a number", "[email]\nid=seven\nemail=a@b.test\n", -1, "no valid id"},
        {"negative id", "[email]\nid=-4\nemail=a@b.test\n", -1, "no valid id"},
        {"no recipient", "[email]\nid=5\n", 5, "names no recipient"},
        {"subject not Base64", "[email]\nid=6\nemail=a@b.test\nsubject=@@@\n", 6, "subject is not Base64"},
        {"password not Base64", "[email]\nid=7\nemail=a@b.test\n[smtp]\npassword=abc\n", 7, "password is not Base64"},
        {"port zero", "[email]\nid=8\nemail=a@b.test\n[smtp]\nport=0\n", 8, "port 0 is not 1 to 65535"},
        {"port too high", "[email]\nid=9\nemail=a@b.test\n[smtp]\nport=65536\n", 9, "port 65536 is not 1 to 65535"},
    };
    for (const TUnusableCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        WriteWholeFile(folder / "Test.ini", c.Content);
        // Declared outside the lambda, because its Id is examined after the load has raised. A new
        // object for each case keeps an id from an earlier one out of the result.
        TTestEmailObject read(Key);
        const std::string error = ErrorOf([&] { read.LoadFromDisk(folder.File("Test.ini")); });
        EXPECT_NE(error.find("ETestEmailObject: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        // An id that could not be read leaves the field at 0. From the recipient check on, the id
        // has been stored, so the caller can still tell which request failed.
        EXPECT_EQ(read.Id, c.Id < 0 ? 0 : c.Id);
    }

    // The edges that are still usable.
    for (const char *port : {"1", "65535"}) {
        TTempFolder folder;
        // Uses id 0 as well, the lowest accepted, next to the negative id refused above.
        WriteWholeFile(folder / "Test.ini", std::string("[email]\nid=0\nemail=a@b.test\n[smtp]\nport=") + port + "\n");
        TTestEmailObject read(Key);
        EXPECT_TRUE(read.LoadFromDisk(folder.File("Test.ini"))) << port;
    }
}

} // namespace
