// fbc_internals::StatusVector, the status that one client-library call fills.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fbc_internals {

// Pass Words() as the status argument of one call, then judge the call by HasError alone. Reset before reusing.
class StatusVector {
 public:
  static constexpr int kWords = 20;

  StatusVector() = default;
  StatusVector(const StatusVector&) = delete;
  StatusVector& operator=(const StatusVector&) = delete;

  ISC_STATUS* Words() { return m_words; }
  const ISC_STATUS* Words() const { return m_words; }

  // All words to zero and the cached text dropped.
  void Reset();
  // An error of its own in place of what the call left: `code`, then `text` as a line of its own (kept here, so
  // the vector stays valid while it lives).
  void Replace(ISC_STATUS code, std::string text);
  // True when the first word is 1 and the second greater than 0: the one test of a failed call.
  bool HasError() const { return m_words[0] == 1 && m_words[1] > 0; }
  // The client library's SQL code for this status; -999 when it has none.
  int32_t SqlCode() const;
  // The second word when the first is 1, else 0.
  int32_t EngineCode() const;
  // Every error code of the vector (the word after each isc_arg_gds), in order; empty without an error.
  std::vector<int32_t> EngineCodes() const;
  // The first operating-system error number (isc_arg_unix), 0 when there is none.
  int32_t SystemError() const;
  // The SQL code's text (left out when the code is -999), the engine code and every engine message line,
  // built once and cached. Needs the client library to be loaded.
  const std::string& ErrorText();
  // The engine message lines of ErrorText(), joined by line feeds.
  std::string EngineMessage();

 private:
  // Calls f(kind, first word) for each error argument of the vector.
  template <typename F>
  void ForEachArgument(F&& f) const;

  ISC_STATUS m_words[kWords] = {};
  std::string m_ownText;
  std::string m_errorText;
  std::string m_engineMessage;
};

}  // namespace fbc_internals
