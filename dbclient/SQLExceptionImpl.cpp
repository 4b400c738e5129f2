// Construction of the binding's engine-error exception.
#include "dbclient/SQLExceptionImpl_p.h"

#include "dbclient/StatusVector_p.h"

namespace fbc_internals {

// The printf-style message is composed and the argument list ended before any status field is
// read; the engine's error text is then appended to m_text, so it follows the composed message.
SQLExceptionImpl::SQLExceptionImpl(StatusVector& status, const char* context, const char* format, ...)
    : ExceptionBase(context) {
  std::va_list args;
  va_start(args, format);
  Compose("FBC::SQLException", format, args);
  va_end(args);
  m_sqlCode = status.SqlCode();
  m_engineCode = status.EngineCode();
  m_engineCodes = status.EngineCodes();
  m_systemError = status.SystemError();
  m_text += status.ErrorText();
  m_engineMessage = status.EngineMessage();
}

}  // namespace fbc_internals
