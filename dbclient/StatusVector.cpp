// Reading a client-library status: codes and engine messages.
#include "dbclient/StatusVector_p.h"

#include "dbclient/GDS_p.h"

#include <algorithm>

namespace fbc_internals {

namespace {

constexpr int32_t kNoSqlCode = -999;
constexpr unsigned kLineBufferBytes = 1024;

}  // namespace

void StatusVector::Reset() {
  std::fill(std::begin(m_words), std::end(m_words), 0);
  m_errorText.clear();
}

int32_t StatusVector::SqlCode() const { return GDS::Call().isc_sqlcode(m_words); }

int32_t StatusVector::EngineCode() const { return m_words[0] == 1 ? static_cast<int32_t>(m_words[1]) : 0; }

const std::string& StatusVector::ErrorText() {
  if (!m_errorText.empty()) {
    return m_errorText;
  }
  GDS& gds = GDS::Call();
  std::string text;
  char line[kLineBufferBytes] = {};
  const int32_t sqlCode = SqlCode();
  if (sqlCode != kNoSqlCode) {
    gds.isc_sql_interprete(static_cast<short>(sqlCode), line, sizeof line);
    line[sizeof line - 1] = '\0';
    text += "SQL Message : " + std::to_string(sqlCode) + "\n" + line + "\n\n";
  }
  text += "Engine Code    : " + std::to_string(EngineCode()) + "\n";
  text += "Engine Message :";
  // fb_interpret walks the vector one message at a time through the cursor; it answers 0 when none is left.
  const ISC_STATUS* cursor = m_words;
  line[0] = '\0';
  gds.fb_interpret(line, sizeof line, &cursor);
  text += std::string("\n") + line;
  while (gds.fb_interpret(line, sizeof line, &cursor) > 0) {
    text += std::string("\n") + line;
  }
  text += "\n";
  m_errorText = std::move(text);
  return m_errorText;
}

}  // namespace fbc_internals
