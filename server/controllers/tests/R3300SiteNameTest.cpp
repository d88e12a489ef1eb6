/*
 * Checks the site name on its way to the controller and back: SetSitename trims and validates it,
 * Write packs it as Windows-1252 into 16 registers from 1400, and Read turns the registers back
 * into UTF-8. A name is refused when it is set, before anything is sent, and the object then keeps
 * its former name.
 */
#include "server/controllers/tests/R3300MessageFixture.h"
#include "server/controllers/r3300/uCvR3kSitename.h"

#include "KroShare/uKroStrings.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace server;

namespace {

TEST_F(R3300Messages, SiteNameTravelsAsWindows1252)
{
    TCvR3kSitename name(*FConnection, 5);
    name.SetSitename("  Café €5 Zürich\t ");
    EXPECT_EQ(name.Sitename(), "Café €5 Zürich");
    name.Write();
    // 14 characters, one byte each on the wire: the euro sign is 0x80.
    EXPECT_EQ(Frames(), std::vector<std::string>{"5 W 1400 4361 66E9 2080 3520 5AFC 7269 6368 0000 0000 0000 0000 "
                                                 "0000 0000 0000 0000 0000"});
    EXPECT_EQ(FSimulator->SiteName(5), "Café €5 Zürich");

    // A different name is put into the simulator, so the next expectation can be met only by what
    // Read fetched.
    FSimulator->SetSiteName(5, "Ærø Sø ½");
    TCvR3kSitename read(*FConnection, 5);
    read.Read();
    EXPECT_EQ(read.Sitename(), "Ærø Sø ½");
}

TEST_F(R3300Messages, SiteNameLimitCountsTheBytesOnTheWire)
{
    // The limit of 32 applies after trimming and conversion: 32 letters between two blanks pass,
    // and 31 letters with a euro sign pass too, although they take 34 bytes in UTF-8.
    const struct {
        std::string Name;
        bool Accepted;
    } cases[] = {
        {std::string(32, 'a'), true},
        {std::string(33, 'a'), false},
        {" " + std::string(32, 'a') + " ", true},
        // Two bytes each in UTF-8, one on the wire.
        {[] { std::string name; for (int i = 0; i < 32; ++i) name += "é"; return name; }(), true},
        {[] { std::string name; for (int i = 0; i < 33; ++i) name += "é"; return name; }(), false},
        {std::string(31, 'b') + "€", true},
        {std::string(32, 'b') + "€", false},
    };
    for (const auto &c : cases) {
        TCvR3kSitename name(*FConnection, 247);
        const std::string error = ErrorOf([&] { name.SetSitename(c.Name); });
        if (!c.Accepted) {
            EXPECT_EQ(error, "ECvR3kSitename: Maximum number of characters for a system name is 32.") << c.Name;
            continue;
        }
        ASSERT_EQ(error, "no error") << c.Name;
        name.Write();
        // What arrives is the trimmed name, so the expected text has to be trimmed as well.
        EXPECT_EQ(FSimulator->SiteName(247), std::string(Trim(c.Name)));
    }
}

TEST_F(R3300Messages, SiteNameOfOddLengthEndsWithANul)
{
    TCvR3kSitename name(*FConnection, 247);
    name.SetSitename(std::string(30, 'x') + "y");
    name.Write();
    // 31 characters fill fifteen registers with "xx"; the last one has "y" in its high byte and 0
    // in its low byte.
    std::vector<std::uint16_t> expected(15, 0x7878);
    expected.push_back(0x7900);
    EXPECT_EQ(FSimulator->HoldingRegisters(247, 0x1400, 16), expected);
    TCvR3kSitename read(*FConnection, 247);
    read.Read();
    EXPECT_EQ(read.Sitename(), std::string(30, 'x') + "y");
}

TEST_F(R3300Messages, SiteNameWithACharacterOutsideWindows1252IsRefused)
{
    TCvR3kSitename name(*FConnection, 247);
    name.SetSitename("Plant 7");
    // The last text holds a byte that is not valid UTF-8. Its literal is split because the
    // hexadecimal escape would otherwise take in the "c".
    for (const char *refused : {"Ωmega", "Plant 日本", "Ab\xFF" "c"}) {
        const std::string error = ErrorOf([&] { name.SetSitename(refused); });
        EXPECT_TRUE(error.starts_with("ECvR3kSitename: The character \"")) << error;
        EXPECT_NE(error.find("cannot be used in a system name"), std::string::npos) << error;
        EXPECT_EQ(name.Sitename(), "Plant 7");
    }
    EXPECT_EQ(ErrorOf([&] { name.SetSitename("Ωmega"); }),
              "ECvR3kSitename: The character \"Ω\" cannot be used in a system name: the Battery Monitor keeps only "
              "Windows-1252 characters.");
    // The name kept from before the refusals is still fit to be written.
    name.Write();
    EXPECT_EQ(FSimulator->SiteName(247), "Plant 7");
}

} // namespace
