// A looper copies posted messages into ones it has finished with. Each copy must still be exactly the
// message posted, with nothing left over from the one whose storage it reuses.

#include <Message.h>

#include "MessageInbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What arrived, once `count` messages have: each message's code and every value of the fields posted.
std::vector<std::string> WaitForSeen(kit::test::MessageInbox* inbox, size_t count)
{
    std::vector<std::string> seen;
    for (const BMessage& message : inbox->WaitForCount(count)) {
        std::string fields = std::to_string(message.what) + ":";
        for (const char* name : { "a", "b", "c", "d" }) {
            for (int32 i = 0; i < message.CountValues(name); i++)
                fields += std::string(" ") + name + "=" + message.FindString(name, i);
        }
        seen.push_back(fields);
    }
    return seen;
}

} // namespace

TEST(MessageReuse, EachCopyHoldsOnlyWhatWasPosted)
{
    auto* inbox = new kit::test::MessageInbox;
    std::vector<std::string> expected;
    for (int round = 0; round < 300; round++) {
        BMessage message { uint32(round) };
        if (round % 3 == 0) {
            message.AddString("a", std::string(200, 'a').c_str());
            message.AddString("b", "b");
            message.AddString("b", "bb");
            message.AddString("c", "c");
            expected.push_back(std::to_string(round) + ": a=" + std::string(200, 'a') + " b=b b=bb c=c");
        } else {
            message.AddString("d", std::to_string(round).c_str());
            expected.push_back(std::to_string(round) + ": d=" + std::to_string(round));
        }
        inbox->PostMessage(&message);
        // Now and then let the looper catch up, so that later posts reuse the messages it has finished.
        if (round % 10 == 9)
            inbox->WaitForCount(expected.size());
    }
    EXPECT_EQ(WaitForSeen(inbox, expected.size()), expected);
    inbox->Stop();
}
