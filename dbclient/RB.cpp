// Walking and reading the answer of an information request.
#include "dbclient/RB_p.h"

#include "dbclient/values/LogicExceptionImpl.h"

namespace fbc_internals {

namespace {

constexpr uint8_t kEndTag = 1;
constexpr uint8_t kTruncatedTag = 2;
// A cluster header is the tag byte followed by the two length bytes.
constexpr size_t kClusterHeaderBytes = 3;
// A count record is a 2-byte table id followed by a 4-byte count.
constexpr size_t kCountRecordBytes = 6;

// Low byte first: the bytes 0x05, 0x01 give 261.
size_t ReadLength(const uint8_t* bytes) { return static_cast<size_t>(bytes[0]) | (static_cast<size_t>(bytes[1]) << 8); }

}  // namespace

// Each public getter walks the whole buffer again, so no walk is cached between calls.
std::vector<RB::Cluster> RB::Walk() const {
  std::vector<Cluster> clusters;
  size_t position = 0;
  while (position < m_bytes.size()) {
    const uint8_t tag = m_bytes[position];
    if (tag == kEndTag) {
      return clusters;
    }
    if (tag == kTruncatedTag) {
      throw LogicExceptionImpl("RB", "the answer did not fit the result buffer of %zu bytes", m_bytes.size());
    }
    // A tag with fewer than two length bytes after it cannot be a cluster; leaving the loop
    // reports the missing end tag.
    if (position + kClusterHeaderBytes > m_bytes.size()) {
      break;
    }
    const size_t length = ReadLength(&m_bytes[position + 1]);
    const size_t valueOffset = position + kClusterHeaderBytes;
    // The subtraction cannot wrap, since the check above keeps valueOffset within the buffer. For
    // example, in a 10-byte buffer a cluster at 0 that claims 8 bytes has only 7 left, so it
    // throws.
    if (length > m_bytes.size() - valueOffset) {
      throw LogicExceptionImpl("RB", "item %u at byte %zu claims %zu bytes, %zu left", tag, position, length,
                               m_bytes.size() - valueOffset);
    }
    clusters.push_back({tag, valueOffset, length});
    position = valueOffset + length;
  }
  throw LogicExceptionImpl("RB", "the result buffer of %zu bytes ends without its end tag", m_bytes.size());
}

// Returns the first match only, as a pointer into `clusters`, so it stays valid only while that
// vector lives.
const RB::Cluster* RB::Find(const std::vector<Cluster>& clusters, uint8_t tag) const {
  for (const Cluster& cluster : clusters) {
    if (cluster.tag == tag) {
      return &cluster;
    }
  }
  return nullptr;
}

int64_t RB::ReadInteger(const char* context, uint8_t tag, size_t offset, size_t length) const {
  if (length == 0) {
    return 0;
  }
  if (length > sizeof(int64_t)) {
    throw LogicExceptionImpl(context, "value of item %u has %zu bytes, at most 8 expected", tag, length);
  }
  // Little-endian; the last byte carries the sign.
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    value |= static_cast<uint64_t>(m_bytes[offset + i]) << (8 * i);
  }
  // A short value whose last byte has its top bit set is negative. Bytes 0xFE, 0xFF read as
  // 0xFFFE, and filling the upper six bytes with ones gives -2. An 8-byte value already fills the
  // word, and skipping it also avoids a 64-bit shift.
  if (length < sizeof(int64_t) && (m_bytes[offset + length - 1] & 0x80) != 0) {
    value |= ~uint64_t{0} << (8 * length);
  }
  return static_cast<int64_t>(value);
}

int64_t RB::GetValue(uint8_t tag) const {
  const std::vector<Cluster> clusters = Walk();
  const Cluster* cluster = Find(clusters, tag);
  if (cluster == nullptr) {
    throw LogicExceptionImpl("RB::GetValue", "Token not found.");
  }
  return ReadInteger("RB::GetValue", tag, cluster->valueOffset, cluster->length);
}

// The value of cluster `tag` is read as nested clusters of the same form. Their lengths are
// checked against the end of the outer cluster, not against the whole buffer.
int64_t RB::GetValue(uint8_t tag, uint8_t subtag) const {
  const std::vector<Cluster> clusters = Walk();
  const Cluster* cluster = Find(clusters, tag);
  if (cluster != nullptr) {
    const size_t end = cluster->valueOffset + cluster->length;
    size_t position = cluster->valueOffset;
    // The scan stops at an end tag inside the value or when fewer than three bytes remain, and
    // then falls through to "Token/Subtoken not found.".
    while (position + kClusterHeaderBytes <= end && m_bytes[position] != kEndTag) {
      const size_t length = ReadLength(&m_bytes[position + 1]);
      const size_t valueOffset = position + kClusterHeaderBytes;
      if (length > end - valueOffset) {
        throw LogicExceptionImpl("RB::GetValue", "item %u inside item %u claims %zu bytes, %zu left",
                                 m_bytes[position], tag, length, end - valueOffset);
      }
      if (m_bytes[position] == subtag) {
        return ReadInteger("RB::GetValue", subtag, valueOffset, length);
      }
      position = valueOffset + length;
    }
  }
  throw LogicExceptionImpl("RB::GetValue", "Token/Subtoken not found.");
}

int64_t RB::GetCountValue(uint8_t tag) const {
  const std::vector<Cluster> clusters = Walk();
  const Cluster* cluster = Find(clusters, tag);
  if (cluster == nullptr) {
    throw LogicExceptionImpl("RB::GetCountValue", "Token not found.");
  }
  // A 12-byte cluster holds two records; anything not a multiple of 6 would split a record.
  if (cluster->length % kCountRecordBytes != 0) {
    throw LogicExceptionImpl("RB::GetCountValue", "count item %u has %zu bytes, expected a multiple of 6", tag,
                             cluster->length);
  }
  int64_t sum = 0;
  for (size_t offset = cluster->valueOffset; offset < cluster->valueOffset + cluster->length;
       offset += kCountRecordBytes) {
    // Each record: a 2-byte table id, then that table's 4-byte count.
    sum += ReadInteger("RB::GetCountValue", tag, offset + 2, 4);
  }
  return sum;
}

// Copies raw bytes with no terminator, so an empty value gives an empty text and a return of 0.
int RB::GetString(uint8_t tag, std::string& text) const {
  const std::vector<Cluster> clusters = Walk();
  const Cluster* cluster = Find(clusters, tag);
  if (cluster == nullptr) {
    throw LogicExceptionImpl("RB::GetString", "Token not found.");
  }
  text.assign(reinterpret_cast<const char*>(&m_bytes[cluster->valueOffset]), cluster->length);
  return static_cast<int>(cluster->length);
}

// Unlike Find, this collects every match. A missing tag gives an empty vector, but a malformed
// buffer still throws from Walk.
std::vector<std::string> RB::GetStrings(uint8_t tag) const {
  std::vector<std::string> values;
  for (const Cluster& cluster : Walk()) {
    if (cluster.tag == tag) {
      values.emplace_back(reinterpret_cast<const char*>(&m_bytes[cluster.valueOffset]), cluster.length);
    }
  }
  return values;
}

}  // namespace fbc_internals
