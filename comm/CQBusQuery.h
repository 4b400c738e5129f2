// The request and the reply of one QBus exchange, with the request builder and the reply parser.
#pragma once

#include "comm/CQBusPacket.h"

#include <cstdint>

// Owned by the bus master, one per bus object, reset before every exchange; used by one thread.
//
// One exchange: Reset; set the checksum kind, protocol version and byte order of the device;
// fill the request's fields (all in host order); RequestToDeviceOrder; call BuildPacketByte
// until it returns 2 and send each byte; m_reply.SetReplyIdle(); feed every received byte to
// ParsePacketByte until it returns 2 or a negative value; on 2 call ReplyToHostOrder and read
// the reply's fields (host order) and data.
//
// Header fields of both packets are always in host order; the builder and the parser write and
// read them in the device's byte order. The two conversion calls only touch the data elements
// that the device keeps in its own order (function 0x27 request elements, 0x26 reply elements,
// the index word of each 0x24 mode-2 item). A request field set for a further packet of the same
// reply (the next record number, index or word A) is likewise set in host order.
class CQBusQuery
{
public:
    static constexpr std::uint8_t kStartByte = 0x50;
    static constexpr std::uint8_t kBadChecksumFunction = 0xF0;
    static constexpr std::uint8_t kBroadcastAddress = 0xFF;

    // Both packets cleared, CRC-16, protocol version 0, little-endian.
    void Reset();

    // Emits the next request byte: 1 when more follow, 2 for the last byte (the request's state is
    // back at 0), -1 when the request cannot be built (unknown function code or checksum kind, or a
    // count x element size above the data area); nothing is emitted then, not even the start byte.
    int BuildPacketByte(std::uint8_t& byte);

    // Takes one received byte: 0 for a 0x00 on an idle line, 1 when more bytes are needed,
    // 2 when the reply is complete with a right checksum, -1 when the reply breaks the format or
    // does not answer the request, -2 on a wrong checksum byte, -3 when a complete reply was the
    // device's report of a bad request checksum (function 0xF0). The reply's state is 0 after
    // every result other than 0 and 1. A length announced by the device above the data area is
    // refused as soon as its last count byte arrives, before any data byte is stored.
    int ParsePacketByte(std::uint8_t byte);
    // Whether a packet parsed since the last ForgetAnswer began an answer to the request: a start byte, then an
    // address that names the asked device (a broadcast names none), or any address followed by the request's
    // function or the device's report of a bad request checksum. Bytes that never did are another device's.
    bool HasAnswerBegun() const { return m_answerBegun; }
    void ForgetAnswer();

    // Convert the data elements that the device keeps in its own byte order; nothing for a
    // little-endian device. Each is called once per request or complete reply.
    void RequestToDeviceOrder();
    void ReplyToHostOrder();

    std::uint32_t m_checksumKind = CQBusPacket::kChecksumCrc16;
    std::uint8_t m_protocolVersion = 0;
    bool m_bigEndian = false;
    CQBusPacket m_request;
    CQBusPacket m_reply;
    // Record size of the archive geometry, which a 0x23 reply does not carry.
    std::uint16_t m_archRecordSize = 0;

private:
    int FailBuild(std::uint8_t error);
    int FailParse(std::uint8_t error);
    bool CanBuildRequest();
    std::uint32_t MemAddressWidth(std::uint8_t function) const;
    std::uint8_t RequestChecksumByte(std::uint32_t index) const;
    bool ReplyAddressAccepted(std::uint8_t address) const;
    bool EnterReplyData(std::uint64_t length);
    int CheckReplyChecksumByte(std::uint8_t byte);
    void ConvertElements(CQBusPacket& packet) const;
    bool IsAnswerFunction(std::uint8_t function) const;

    bool m_answerBegun = false;
    // The last byte was the address of a packet that the reply refused; the next byte may still show a
    // reply to the request from another address.
    bool m_addressRefused = false;
};
