/*
 * Compares password hashes and challenges with fixed digests, then draws random data a thousand
 * times to check its form and that it does not repeat. Texts go in as UTF-8, while the digests
 * cover their Windows-1252 bytes.
 */
#include "KroShare/uKroChallenge.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace kroshare;

namespace {

// The expected digests were computed with md5sum over the exact bytes.
TEST(ChallengeTest, PasswordHash)
{
    struct TCase {
        std::string User;
        std::string Password;
        std::string Hash;
    };
    // Case counts: "ADMIN" and "admin" with the same password have different digests, so the hash
    // must not fold the user name.
    const TCase cases[] = {
        {"ADMIN", "secret", "774b2434a8ef3cd5527c142f19b9c710"},
        {"admin", "secret", "7cae72b044d3e64e434e76ecc42f2b91"},
        // An empty password hashes "ADMIN|".
        {"ADMIN", "", "7044eb097c9a1d974ddd0eae879f0349"},
        // Non-ASCII characters count as their 1252 byte: "J\xD6RG|Passw\xF6rt".
        {"J\xC3\x96RG", "Passw\xC3\xB6rt", "0abf9ad6067cb00a7c06b886516c7eef"},
        // The euro sign is byte 0x80: "\x80UR|x".
        {"\xE2\x82\xACUR", "x", "9e805abb8ce6635695d7b2dd33058f04"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(GetPasswordHash(c.User, c.Password), c.Hash) << c.User << "|" << c.Password;
}

TEST(ChallengeTest, Challenge)
{
    // This is the MD5 of no bytes at all, so two empty arguments must add no separator.
    EXPECT_EQ(GetRandomChallenge("", ""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GetRandomChallenge("abc", "def"), "e80b5017098950fc58aad83c8c14978e");
    EXPECT_EQ(GetRandomChallenge("0123456789abcdef0123456789abcdef", "{6F9619FF-8B86-4011-B42D-00C04FC964FF}"),
              "25aa843f05d2bc3d556b4ef21b3ee90d");
}

TEST(ChallengeTest, RandomDataIsAFreshGuid)
{
    // The fixed 4 is the GUID version and [89AB] its variant. Hex digits must be upper case.
    const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = GetRandomData();
        // 32 digits, 4 hyphens and 2 braces.
        ASSERT_EQ(text.size(), 38u);
        ASSERT_TRUE(std::regex_match(text, guid)) << text;
        ASSERT_TRUE(seen.insert(text).second) << "repeated " << text;
    }
}

} // namespace
