// fbc_internals::SQLExceptionImpl, thrown when the engine answers a call with an error.
#pragma once

#include "dbclient/FBCSQLException.h"
#include "dbclient/values/ExceptionBase.h"

#include <utility>

namespace fbc_internals {

class StatusVector;

// The common text, then the status vector's engine text. Thrown by value; callers catch FBC::SQLException,
// FBC::Exception or std::exception.
class SQLExceptionImpl : public FBC::SQLException, public ExceptionBase {
 public:
  // `status` is the failed call's; `format` is printf-style and may be null (no message line).
  SQLExceptionImpl(StatusVector& status, const char* context, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  const char* what() const noexcept override { return ExceptionBase::what(); }
  const char* Context() const noexcept override { return ExceptionBase::Context(); }
  const char* Text() const noexcept override { return ExceptionBase::Text(); }
  int32_t SqlCode() const noexcept override { return m_sqlCode; }
  int32_t EngineCode() const noexcept override { return m_engineCode; }
  const std::vector<int32_t>& EngineCodes() const noexcept override { return m_engineCodes; }
  int32_t SystemError() const noexcept override { return m_systemError; }
  const std::string& EngineMessage() const noexcept override { return m_engineMessage; }
  const FBC::LockFolderRefusal& GetLockFolderRefusal() const noexcept override { return m_lockFolderRefusal; }

  void SetLockFolderRefusal(FBC::LockFolderRefusal refusal) { m_lockFolderRefusal = std::move(refusal); }

 private:
  int32_t m_sqlCode = 0;
  int32_t m_engineCode = 0;
  std::vector<int32_t> m_engineCodes;
  int32_t m_systemError = 0;
  std::string m_engineMessage;
  FBC::LockFolderRefusal m_lockFolderRefusal;
};

}  // namespace fbc_internals
