// fbc_internals::RB, the result buffer of an information request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fbc_internals {

// The answer of an information call: clusters of a tag byte, a two-byte little-endian length and the value,
// ended by the end tag 1. Every walk stays inside the buffer: a cluster longer than what is left, an answer the
// engine cut short (tag 2) or a buffer without the end tag throws FBC::LogicException.
class RB {
 public:
  // `sizeBytes` bytes, all 0xFF until the information call fills them.
  explicit RB(size_t sizeBytes) : m_bytes(sizeBytes, 0xFF) {}

  char* Buffer() { return reinterpret_cast<char*>(m_bytes.data()); }
  short Size() const { return static_cast<short>(m_bytes.size()); }

  // The little-endian signed integer of the cluster (0 for an empty value, at most 8 bytes).
  // Throws "Token not found." when the tag is not in the answer.
  int64_t GetValue(uint8_t tag) const;
  // The integer of the sub-cluster `subtag` inside the cluster `tag`; "Token/Subtoken not found." when either is
  // missing.
  int64_t GetValue(uint8_t tag, uint8_t subtag) const;
  // The sum of the counts of a per-table count cluster (records of a 2-byte table id and a 4-byte count).
  int64_t GetCountValue(uint8_t tag) const;
  // Copies the cluster's value bytes into `text` and returns their number.
  int GetString(uint8_t tag, std::string& text) const;
  // The values of every cluster with this tag, in answer order; none when the tag is missing.
  std::vector<std::string> GetStrings(uint8_t tag) const;

 private:
  struct Cluster {
    uint8_t tag;
    size_t valueOffset;
    size_t length;
  };

  // Every cluster up to the end tag, lengths checked against the buffer.
  std::vector<Cluster> Walk() const;
  const Cluster* Find(const std::vector<Cluster>& clusters, uint8_t tag) const;
  int64_t ReadInteger(const char* context, uint8_t tag, size_t offset, size_t length) const;

  std::vector<uint8_t> m_bytes;
};

}  // namespace fbc_internals
