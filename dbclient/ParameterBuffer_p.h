// fbc_internals::ParameterBuffer, the growing byte array behind DPB, TPB and IISPB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fbc_internals {

// Bytes handed to the client library as a parameter buffer. A buffer with a version byte writes it before the
// first item; a buffer without one leaves every byte to its user. Every write is checked before anything is
// appended, so a refused item leaves the buffer as it was.
class ParameterBuffer {
 public:
  // `versionByte` negative: no leading byte.
  explicit ParameterBuffer(int versionByte) : m_versionByte(versionByte) {}

  const char* Data() const { return reinterpret_cast<const char*>(m_bytes.data()); }
  size_t Size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 protected:
  void AppendByte(uint8_t value);
  // The length in `lengthBytes` little-endian bytes, then the text. `context` names the refused write.
  void AppendText(const char* context, uint8_t tag, const std::string& text, int lengthBytes);
  void AppendLittleEndian(uint32_t value, int bytes);

 private:
  void WriteVersionOnce();

  int m_versionByte;
  std::vector<uint8_t> m_bytes;
};

}  // namespace fbc_internals
