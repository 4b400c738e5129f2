// The one-byte result codes of protocol operations.
#pragma once

#include <cstdint>

// Every protocol operation returns one of these; CoProtocol::GetResultText words them.
namespace ProtocolResult {

// RES_OK is 1 and not 0, so a zero byte means RES_NO_DEVMAP. Codes 0 to 5 form the low run, and
// 225 and 226 stand apart from the run from 247 to 255.
inline constexpr std::uint8_t RES_NO_DEVMAP = 0;
inline constexpr std::uint8_t RES_OK = 1;
inline constexpr std::uint8_t RES_CONTINUE = 2;
inline constexpr std::uint8_t RES_NOT_SUPPORTED = 3;
inline constexpr std::uint8_t RES_BAD_PARAMS = 4;
inline constexpr std::uint8_t RES_NO_GSM = 5;
inline constexpr std::uint8_t RES_UNKNOWN = 225;
inline constexpr std::uint8_t RES_ERROR = 226;
inline constexpr std::uint8_t RES_BAD_VARIABLE = 247;
inline constexpr std::uint8_t RES_BAD_ADDRESS = 248;
inline constexpr std::uint8_t RES_DEVMAP_ERROR = 249;
inline constexpr std::uint8_t RES_RX_CHECKSUM = 250;
inline constexpr std::uint8_t RES_TX_CHECKSUM = 251;
inline constexpr std::uint8_t RES_BAD_FORMAT = 252;
inline constexpr std::uint8_t RES_NO_DEVMAPPER = 253;
inline constexpr std::uint8_t RES_DEAD_DEVICE = 254;
// Takes the largest value a byte can hold; each code is a distinct byte, so a new one must use a
// value not listed here.
inline constexpr std::uint8_t RES_NO_RESPONSE = 255;

}
