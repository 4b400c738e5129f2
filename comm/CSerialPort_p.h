// Line settings of a serial port as termios flags; private to the serial port and its tests.
#pragma once

#include "comm/CSerialPort.h"

#include <cstdint>
#include <string>
#include <termios.h>

// Puts the line settings and raw mode into `settings` and works out the bits one character takes on the
// line. Returns the description of a setting termios cannot express (then `settings` is unchanged),
// or an empty text.
std::string ConfigureLine(termios& settings, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                          SerialStopBits stopBits, SerialFlowControl flowControl, std::uint32_t& bitsPerCharacter);
