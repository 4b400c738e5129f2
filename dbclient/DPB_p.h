// fbc_internals::DPB, the database parameter buffer of an attachment.
#pragma once

#include "dbclient/ParameterBuffer_p.h"

namespace fbc_internals {

// Version byte 1, then items of a tag, a one-byte length and the text or number.
class DPB : public ParameterBuffer {
 public:
  DPB() : ParameterBuffer(1) {}
  // Throws FBC::LogicException for a text of more than 255 bytes; nothing is written then.
  void Insert(uint8_t tag, const std::string& text) { AppendText("DPB::Insert", tag, text, 1); }
  // A four-byte number, little-endian.
  void InsertNumber(uint8_t tag, uint32_t value) {
    AppendByte(tag);
    AppendByte(4);
    AppendLittleEndian(value, 4);
  }
};

}  // namespace fbc_internals
