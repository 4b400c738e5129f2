// Reading a client-library status: codes and engine messages.
#include "dbclient/StatusVector_p.h"

#include "dbclient/GDS_p.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace fbc_internals {

namespace {

// The code SqlCode answers when the status carries no SQL code; ErrorText then leaves the "SQL
// Message" part out.
constexpr int32_t kNoSqlCode = -999;
// Room for one interpreted line; the SQL text and each engine message are cut to this size.
constexpr unsigned kLineBufferBytes = 1024;

}  // namespace

// m_ownText survives a Reset; Replace assigns it right after.
void StatusVector::Reset() {
  std::fill(std::begin(m_words), std::end(m_words), 0);
  m_errorText.clear();
  m_engineMessage.clear();
}

void StatusVector::Replace(ISC_STATUS code, std::string text) {
  Reset();
  // The text is stored before the words take its address, so the pointer stays valid until the
  // next Replace or the end of this object.
  m_ownText = std::move(text);
  // Seven words. The first is isc_arg_gds, so EngineCode returns `code`, and HasError is true when
  // `code` is above 0. The isc_random entry carries the string argument as its own message line.
  const ISC_STATUS words[] = {isc_arg_gds,    code, isc_arg_gds, isc_random, isc_arg_string,
                              reinterpret_cast<ISC_STATUS>(m_ownText.c_str()), isc_arg_end};
  std::copy(std::begin(words), std::end(words), m_words);
}

int32_t StatusVector::SqlCode() const { return GDS::Call().isc_sqlcode(m_words); }

// Read only when the first word is isc_arg_gds (1), for example {1, 335544321, ...} gives
// 335544321. Any other first word gives 0.
int32_t StatusVector::EngineCode() const { return m_words[0] == 1 ? static_cast<int32_t>(m_words[1]) : 0; }

template <typename F>
void StatusVector::ForEachArgument(F&& f) const {
  if (!HasError()) {
    return;
  }
  // Each argument is its kind and one word, but a counted string takes two; the errors end at the first warning.
  for (int i = 0; i + 1 < kWords;) {
    const ISC_STATUS kind = m_words[i];
    if (kind == isc_arg_end || kind == isc_arg_warning) {
      return;
    }
    f(kind, m_words[i + 1]);
    // A counted string holds a length word and a pointer word after its kind, so it takes three
    // words. The test `i + 1 < kWords` keeps the read of the value word inside the 20 words.
    i += kind == isc_arg_cstring ? 3 : 2;
  }
}

std::vector<int32_t> StatusVector::EngineCodes() const {
  std::vector<int32_t> codes;
  ForEachArgument([&codes](ISC_STATUS kind, ISC_STATUS value) {
    if (kind == isc_arg_gds) {
      codes.push_back(static_cast<int32_t>(value));
    }
  });
  return codes;
}

int32_t StatusVector::SystemError() const {
  int32_t error = 0;
  ForEachArgument([&error](ISC_STATUS kind, ISC_STATUS value) {
    // Only the first isc_arg_unix value is kept; later ones are skipped because `error` is already
    // set.
    if (kind == isc_arg_unix && error == 0) {
      error = static_cast<int32_t>(value);
    }
  });
  return error;
}

const std::string& StatusVector::ErrorText() {
  // The built text always has at least the "Engine Code" line, so it is never empty. An empty
  // cache therefore means "not built yet", and Reset empties it so the text is built again.
  if (!m_errorText.empty()) {
    return m_errorText;
  }
  GDS& gds = GDS::Call();
  std::string text;
  char line[kLineBufferBytes] = {};
  const int32_t sqlCode = SqlCode();
  if (sqlCode != kNoSqlCode) {
    gds.isc_sql_interprete(static_cast<short>(sqlCode), line, sizeof line);
    // Forces a terminator in case the interpreted text filled the buffer.
    line[sizeof line - 1] = '\0';
    text += "SQL Message : " + std::to_string(sqlCode) + "\n" + line + "\n\n";
  }
  text += "Engine Code    : " + std::to_string(EngineCode()) + "\n";
  text += "Engine Message :";
  // fb_interpret walks the vector one message at a time through the cursor; it answers 0 when none is left.
  const ISC_STATUS* cursor = m_words;
  // If the first call finds no message, the buffer stays empty, so `message` starts empty rather
  // than holding stale bytes.
  line[0] = '\0';
  gds.fb_interpret(line, sizeof line, &cursor);
  std::string message = line;
  while (gds.fb_interpret(line, sizeof line, &cursor) > 0) {
    message += std::string("\n") + line;
  }
  text += "\n" + message + "\n";
  m_errorText = std::move(text);
  m_engineMessage = std::move(message);
  return m_errorText;
}

std::string StatusVector::EngineMessage() {
  // Called only to fill m_engineMessage as a side effect of building and caching the text.
  ErrorText();
  return m_engineMessage;
}

}  // namespace fbc_internals
