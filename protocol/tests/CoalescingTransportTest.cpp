/*
 * Drives a coalescing transport laid over one end of an in-memory pair and looks at what that end
 * was asked to write. Small writes gather until a read, a flush or the byte count in FlushAt
 * pushes them out as one write; a flush that fails gives up what was gathered.
 */
#include "protocol/uCvCoalescingTransport.h"
#include "protocol/uCvMemoryTransport.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

using Writes = std::vector<std::string>;

TEST(CoalescingTransport, GathersUntilAReadAFlushOrTheThreshold)
{
    auto [local, peer] = TCvMemoryTransport::CreatePair();
    TCvCoalescingTransport gathering(*local);
    gathering.Write("ab");
    gathering.Write("cd");
    EXPECT_TRUE(local->Writes().empty());
    // The byte has to be waiting before the read, since both ends run on this one thread.
    peer->Write("x");
    char byte;
    gathering.Read(&byte, 1);
    EXPECT_EQ(local->Writes(), Writes{"abcd"});

    // One byte short of the threshold stays; the byte that reaches it sends.
    local->ClearWrites();
    const std::string justShort(TCvCoalescingTransport::FlushAt - 1, 'p');
    gathering.Write(justShort);
    EXPECT_TRUE(local->Writes().empty());
    gathering.Write("q");
    EXPECT_EQ(local->Writes(), Writes{justShort + "q"});

    local->ClearWrites();
    gathering.Flush();
    EXPECT_TRUE(local->Writes().empty());
    gathering.Write("e");
    gathering.Flush();
    EXPECT_EQ(local->Writes(), Writes{"e"});
}

TEST(CoalescingTransport, WriteThatFailsLeavesNothingToSendAgain)
{
    auto [local, peer] = TCvMemoryTransport::CreatePair();
    TCvCoalescingTransport gathering(*local);
    gathering.Write("lost");
    local->Close();
    EXPECT_THROW(gathering.Flush(), ECvConnectionClosed);
    EXPECT_NO_THROW(gathering.Flush());
}

} // namespace
