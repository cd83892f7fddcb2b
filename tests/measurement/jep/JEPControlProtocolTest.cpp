/*
 * Checks the byte layout of the hub's control frames and start-up packet, and the table that turns
 * message ids into text. A frame is encoded, compared byte by byte and decoded again, and the
 * length function is asked about too few, enough and too many bytes. The address cases fix how
 * lenient the start-up parser is with odd octets. The table is first checked as a whole, then by
 * single look-ups and by the log lines built from its rows.
 */
#include "measurement/jep/JEPControlProtocol.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace yuf;

TEST(JEPControlProtocol, FramesAreThreeLittleEndianWords)
{
    // MSG_TCP_TP_PAUSE is 100107 = 0x1870B, so its bytes go out as 0b 87 01 00; 500 = 0x1F4
    // becomes f4 01 00 00.
    const auto bytes = TRadeveCP{MSG_TCP_TP_PAUSE, 0x1234, 500}.Encode();
    EXPECT_EQ(test::hex({bytes.begin(), bytes.end()}), "0b 87 01 00 34 12 00 00 f4 01 00 00");
    EXPECT_EQ(TRadeveCP::Decode(bytes.data()), (TRadeveCP{MSG_TCP_TP_PAUSE, 0x1234, 500}));
    // One byte short of a frame gives -1. With 30 bytes at hand the answer is still 12, the length
    // of the first frame alone.
    EXPECT_EQ(JEPControlFrameLength(bytes.data(), 11), -1);
    EXPECT_EQ(JEPControlFrameLength(bytes.data(), 12), 12);
    EXPECT_EQ(JEPControlFrameLength(bytes.data(), 30), 12);
}

TEST(JEPControlProtocol, StartupPacketAddresses)
{
    struct Case {
        const char* address;
        bool ok;
        const char* octets;
    };
    const Case cases[] = {
        {"10.0.0.5", true, "0a 00 00 05"},
        {"192.168.1.300", true, "c0 a8 01 2c"},  // 300 keeps its low 8 bits: 44
        {"10.x.0.5", true, "0a 00 00 05"},       // not a number: 0
        {"10.0.0.12345", true, "0a 00 00 7b"},   // the last part is read from 3 characters: 123
        {"10.0.0", false, ""},
        {"10.0.0.5.6", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        TIPRecord packet;
        packet.PacketID = cStartupDataReceiver;
        // The number of parts decides: three or five are refused, while four pass even when one is
        // no number.
        EXPECT_EQ(IPToRecord(c.address, packet), c.ok) << c.address;
        if (c.ok) {
            const auto b = packet.Bytes();
            EXPECT_EQ(test::hex({b.begin(), b.begin() + 4}), c.octets) << c.address;
            EXPECT_EQ(b[4], 1);
        }
    }
}

TEST(JEPControlProtocol, MessageTableAndLogLines)
{
    // A set keeps equal names once, so the size below counts distinct names and falls if two rows
    // share one.
    std::set<std::string> names;
    int zeros = 0;
    for (const TyufMessageDescription& row : cyufMessagesarray) {
        names.insert(row.Value);
        zeros += row.ID == 0 ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 152u);
    EXPECT_EQ(zeros, 2); // MSG_TCP_NONE and RSP_TCP_NONE
    struct Row {
        std::uint32_t id;
        const char* name;
        const char* descr;
    };
    for (const Row& r : {Row{100202, "MSG_TCP_SEND_FILE", "Send file to JEP server"},
                         Row{200305, "RSP_TCP_BS_MASTER_SET", "Master base station changed"},
                         Row{300014, "RSP_TCP_ERR_RECEIVE_FILE", "Error receiving file"},
                         Row{300404, "RSP_TCP_ERR_BS_INIT", "Base station init failed"},
                         Row{300902, "RSP_TCP_ERR_POINT_DUPL", "Duplicate point"}}) {
        const TyufMessageDescription* row = FindJEPMessage(r.id);
        // Stops the test before a missing row is dereferenced.
        ASSERT_NE(row, nullptr) << r.id;
        EXPECT_STREQ(row->Value, r.name);
        EXPECT_STREQ(row->Descr, r.descr);
    }
    // The three words of the frame come first, joined by colons, then the name and the description
    // of the table row.
    EXPECT_EQ(JEPMessageLogLine(MSG_TCP_TP_PAUSE, 17, 500),
              "100107:17:500 | MSG_TCP_TP_PAUSE | Pause transponder");
    EXPECT_EQ(JEPMessageLogLine(RSP_TCP_ERR_BS_INIT, 3, 1), "300404:3:1 | RSP_TCP_ERR_BS_INIT | Base station init failed");
    // Without a row for the id the line is empty, not a line with a bare number.
    EXPECT_EQ(JEPMessageLogLine(123456, 0, 0), "");
}
