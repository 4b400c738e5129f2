// Construction of the binding's type-mismatch exception.
#include "dbclient/WrongTypeImpl_p.h"

#include <string>

namespace fbc_internals {

namespace {

// Clearing bit 0 makes a code and its nullable twin map to the same name: 497 & ~1 gives 496,
// which prints "INTEGER". Codes not listed here give the empty string.
const char* SqlTypeName(int32_t sqlType) {
  switch (sqlType & ~1) {
    case 448: return "VARCHAR";
    case 452: return "CHAR";
    case 480: return "DOUBLE";
    case 482: return "FLOAT";
    case 496: return "INTEGER";
    case 500: return "SMALLINT";
    case 510: return "TIMESTAMP";
    case 520: return "BLOB";
    case 540: return "ARRAY";
    case 560: return "TIME";
    case 570: return "DATE";
    case 580: return "BIGINT";
    default: return "";
  }
}

// Every enumerator has a case, so the final return is reached only for a value cast from an
// integer outside the enum.
const char* ValueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Array: return "Array";
    case ValueKind::Blob: return "Blob";
    case ValueKind::Date: return "Date";
    case ValueKind::Time: return "Time";
    case ValueKind::Timestamp: return "Timestamp";
    case ValueKind::String: return "std::string";
    case ValueKind::Int16: return "int16_t";
    case ValueKind::Int32: return "int32_t";
    case ValueKind::Int64: return "int64_t";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::Bool: return "bool";
    case ValueKind::DBKey: return "DBKey";
    case ValueKind::Int8: return "int8_t";
  }
  return "";
}

}  // namespace

WrongTypeImpl::WrongTypeImpl(const char* context, int32_t sqlType, ValueKind kind, const char* format, ...)
    : ExceptionBase(context) {
  // The variadic list must be started before Compose consumes it and ended afterwards.
  std::va_list args;
  va_start(args, format);
  Compose("FBC::WrongType", format, args);
  va_end(args);
  // Appended after Compose, so the type pair is always the last line of the text. When both the
  // code and the kind are unknown, this line is just "  and  ".
  m_text += std::string(SqlTypeName(sqlType)) + "  and  " + ValueKindName(kind) + "\n";
}

}  // namespace fbc_internals
