// fbc_internals::IISPB, a service parameter buffer of the service manager.
#pragma once

#include "dbclient/ParameterBuffer_p.h"

namespace fbc_internals {

// No leading byte: its user writes the action or version bytes first. Integers and two-byte lengths are
// little-endian.
class IISPB : public ParameterBuffer {
 public:
  IISPB() : ParameterBuffer(-1) {}
  void Insert(uint8_t tag) { AppendByte(tag); }
  void InsertByte(uint8_t tag, uint8_t value) {
    AppendByte(tag);
    AppendByte(value);
  }
  void InsertQuad(uint8_t tag, int32_t value) {
    AppendByte(tag);
    AppendLittleEndian(static_cast<uint32_t>(value), 4);
  }
  // A four-byte number after a length byte, as the items of an attach are written.
  void InsertCountedQuad(uint8_t tag, uint32_t value) {
    AppendByte(tag);
    AppendByte(4);
    AppendLittleEndian(value, 4);
  }
  // `lengthBytes` is 1 or 2; anything else throws "Invalid length parameter", a text too long for the width
  // throws as well, and nothing is written then.
  void InsertString(uint8_t tag, int lengthBytes, const std::string& text);
};

}  // namespace fbc_internals
