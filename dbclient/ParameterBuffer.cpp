// Byte writes of the parameter buffers.
#include "dbclient/ParameterBuffer_p.h"

#include "dbclient/values/LogicExceptionImpl.h"

namespace fbc_internals {

// The version byte goes in only while the buffer is still empty, so it precedes the first item and
// is never written twice; a negative version, as IISPB uses, writes nothing here.
void ParameterBuffer::WriteVersionOnce() {
  if (m_bytes.empty() && m_versionByte >= 0) {
    m_bytes.push_back(static_cast<uint8_t>(m_versionByte));
  }
}

void ParameterBuffer::AppendByte(uint8_t value) {
  WriteVersionOnce();
  m_bytes.push_back(value);
}

void ParameterBuffer::AppendLittleEndian(uint32_t value, int bytes) {
  WriteVersionOnce();
  for (int i = 0; i < bytes; ++i) {
    m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

void ParameterBuffer::AppendText(const char* context, uint8_t tag, const std::string& text, int lengthBytes) {
  // A width of 1 allows 255 bytes and any other width 65535, so a 300-byte text at width 1 throws
  // before the tag is appended.
  const size_t maxBytes = lengthBytes == 1 ? 0xFFu : 0xFFFFu;
  if (text.size() > maxBytes) {
    throw LogicExceptionImpl(context, "text of item %u has %zu bytes, at most %zu fit", tag, text.size(), maxBytes);
  }
  AppendByte(tag);
  // A 300-byte text at width 2 writes the length as 0x2C, 0x01.
  AppendLittleEndian(static_cast<uint32_t>(text.size()), lengthBytes);
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

}  // namespace fbc_internals
