// Value buffers of a row and the conversions between its columns' SQL types and program values.
#include "dbclient/RowImpl_p.h"

#include "dbclient/BlobImpl_p.h"
#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/TransactionImpl_p.h"
#include "dbclient/WrongTypeImpl_p.h"
#include "dbclient/values/DateEncoding.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace fbc_internals {

namespace {

constexpr const char* kSetContext = "RowImpl::SetValue";
constexpr const char* kGetContext = "RowImpl::GetValue";
constexpr const char* kOutOfRange = "Out of range numeric conversion !";
constexpr const char* kIncompatible = "Incompatible types.";
// sqln is an ISC_SHORT, so SetColumnCount clamps the slot count to 32767.
constexpr int kMaxSlots = std::numeric_limits<ISC_SHORT>::max();
// Names in the descriptor area have at most 31 bytes.
constexpr size_t kNameBytes = 31;

// Indexed by the decimal places 0 to 18 that DecimalPlaces allows; every entry is exact in a
// double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// The low bit of sqltype is the nullable flag, so 497 gives the code 496 (SQL_LONG) and is
// nullable.
int TypeCode(const XSQLVAR& var) { return var.sqltype & ~1; }
bool IsNullable(const XSQLVAR& var) { return (var.sqltype & 1) != 0; }
// A negative described length counts as 0.
size_t Length(const XSQLVAR& var) { return static_cast<size_t>(std::max<ISC_SHORT>(var.sqllen, 0)); }

// A column that only one SQL type can hold; any other is refused as incompatible with `kind`.
void RequireType(const char* context, const XSQLVAR& var, int code, ValueKind kind) {
  if (TypeCode(var) != code) {
    throw WrongTypeImpl(context, var.sqltype, kind, kIncompatible);
  }
}

// Bytes of a column's value buffer; 0 for a type the row does not handle. A fixed-size type never gets less
// than the length the engine described, since the engine writes that many bytes.
size_t BufferBytes(const XSQLVAR& var) {
  // A VARCHAR(10) with sqllen 10 gets 13 bytes and a CHAR(10) gets 11. Codes such as SQL_NULL or
  // later engine types get 0, which AllocVariables refuses.
  switch (TypeCode(var)) {
    case SQL_VARYING:
      return Length(var) + 3;  // length word, data, a zero byte
    case SQL_TEXT:
      return Length(var) + 1;
    case SQL_DOUBLE:
    case SQL_TIMESTAMP:
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_INT64:
      return std::max<size_t>(8, Length(var));
    case SQL_FLOAT:
    case SQL_LONG:
    case SQL_TYPE_TIME:
    case SQL_TYPE_DATE:
      return std::max<size_t>(4, Length(var));
    case SQL_SHORT:
      return std::max<size_t>(2, Length(var));
    default:
      return 0;
  }
}

// memcpy reads sizeof(T) bytes from sqldata whatever its alignment; BufferBytes gives each type at
// least that many bytes.
template <class T>
T Load(const XSQLVAR& var) {
  T value;
  std::memcpy(&value, var.sqldata, sizeof value);
  return value;
}

template <class T>
void Store(XSQLVAR& var, T value) {
  std::memcpy(var.sqldata, &value, sizeof value);
}

bool IsIntegerColumn(int code) { return code == SQL_SHORT || code == SQL_LONG || code == SQL_INT64; }

struct IntegerRange {
  int64_t min;
  int64_t max;
};

// Called only after IsIntegerColumn, so the default case stands for SQL_INT64.
IntegerRange RangeOf(int code) {
  switch (code) {
    case SQL_SHORT:
      return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
    case SQL_LONG:
      return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    default:
      return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  }
}

int64_t LoadInteger(const XSQLVAR& var) {
  switch (TypeCode(var)) {
    case SQL_SHORT:
      return Load<int16_t>(var);
    case SQL_LONG:
      return Load<int32_t>(var);
    default:
      return Load<int64_t>(var);
  }
}

// `value` lies within the column's range.
void StoreInteger(XSQLVAR& var, int64_t value) {
  switch (TypeCode(var)) {
    case SQL_SHORT:
      // The narrowing is exact because every caller checks the value against RangeOf first.
      Store(var, static_cast<int16_t>(value));
      break;
    case SQL_LONG:
      Store(var, static_cast<int32_t>(value));
      break;
    default:
      Store(var, value);
      break;
  }
}

// Decimal places of an exact numeric column: the stored integer is the value times 10 to this power.
int DecimalPlaces(const char* context, const XSQLVAR& var) {
  // Exact numeric columns have a scale of 0 or below: NUMERIC(9,2) has sqlscale -2, giving 2
  // places. A positive scale or one below -18 throws.
  const int places = -var.sqlscale;
  if (places < 0 || places > 18) {
    throw LogicExceptionImpl(context, "Column scale %d is outside 0 to -18.", var.sqlscale);
  }
  return places;
}

// Rounds to the column's decimal places, halves upwards on both sides of zero.
double ScaleAndRound(double value, int places) { return std::floor(value * kPowersOfTen[places] + 0.5); }

// The name field as text, cut to the longest name the engine gives.
std::string_view NameOf(ISC_SHORT length, const ISC_SCHAR* name) {
  // A negative length reads as empty, and a length over 31 is cut to 31.
  return std::string_view(name, std::min(static_cast<size_t>(std::max<ISC_SHORT>(length, 0)), kNameBytes));
}

// Only ASCII letters are folded; every other byte must match exactly.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a name field holds `wanted`, letters compared without regard to case.
bool SameName(const std::string& wanted, ISC_SHORT length, const ISC_SCHAR* name) {
  // Lengths are compared first, so "ID" never matches "IDX".
  const std::string_view stored = NameOf(length, name);
  return stored.size() == wanted.size() &&
         std::equal(stored.begin(), stored.end(), wanted.begin(),
                    [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}

// Only these five characters count as true; anything else, including "N" and "0", is false.
bool IsTrueLetter(char c) { return c == 't' || c == 'T' || c == 'y' || c == 'Y' || c == '1'; }

BlobImpl& ToImpl(FBC::IBlob& blob) { return static_cast<BlobImpl&>(blob); }

}  // namespace

// The area exists from here on, but no column has a buffer until the engine describes the columns
// and AllocVariables runs.
RowImpl::RowImpl(int slots, int dialect, DatabaseImpl* database, TransactionImpl* transaction) {
  SetColumnCount(slots);
  m_dialect = dialect;
  m_database = database;
  m_transaction = transaction;
}

// The copy gets its own area and buffers through AllocFrom, so changing it leaves the source row
// untouched.
RowImpl::RowImpl(const RowImpl& other)
    : RefCounted(),
      m_dialect(other.m_dialect),
      m_database(other.m_database),
      m_transaction(other.m_transaction),
      m_keptDatabase(other.m_database),
      m_keptTransaction(other.m_transaction) {
  if (other.m_descriptor) {
    AllocFrom(&other);
  }
}

// The memcpy also copies the source's sqldata and sqlind pointers; the loop re-points each
// described column at the copy's own buffers. m_updated starts all false, so the copy reports no
// column as set.
void RowImpl::AllocFrom(const RowImpl* source) {
  const XSQLDA* area = source->m_descriptor.get();
  const size_t bytes = XSQLDA_LENGTH(area->sqln);
  m_descriptor.reset(static_cast<XSQLDA*>(std::malloc(bytes)));
  if (!m_descriptor) {
    throw std::bad_alloc();
  }
  std::memcpy(m_descriptor.get(), area, bytes);
  const int columns = source->Described();
  m_values.resize(columns);
  m_indicators.assign(columns, -1);
  m_updated.assign(area->sqln, false);
  for (int i = 0; i < columns; ++i) {
    XSQLVAR& var = m_descriptor->sqlvar[i];
    const XSQLVAR& from = area->sqlvar[i];
    // at() throws std::out_of_range when the source has fewer buffers than described columns, for
    // example before its AllocVariables.
    m_values[i] = source->m_values.at(i);
    var.sqldata = m_values[i].data();
    if (IsNullable(var)) {
      // The source's indicator value is copied, so a null column stays null in the copy.
      m_indicators[i] = *from.sqlind;
      var.sqlind = &m_indicators[i];
    } else {
      var.sqlind = nullptr;
    }
  }
}

int RowImpl::Slots() const { return m_descriptor ? m_descriptor->sqln : 0; }

// The engine reports its column count in sqld even when it exceeds the slots. With sqln 1 and five
// result columns, sqld is 5 and only 1 column is usable.
int RowImpl::Described() const { return m_descriptor ? std::min(m_descriptor->sqld, m_descriptor->sqln) : 0; }

// For example, 0 becomes 1 and 40000 becomes 32767. The buffers are dropped, so AllocVariables
// must run again after the new area is described.
void RowImpl::SetColumnCount(int slots) {
  slots = std::clamp(slots, 1, kMaxSlots);
  m_values.clear();
  m_indicators.clear();
  // calloc zeroes the area, so sqld is 0 and Described() gives 0 until a describe fills it.
  m_descriptor.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(slots))));
  if (!m_descriptor) {
    throw std::bad_alloc();
  }
  m_descriptor->version = SQLDA_VERSION1;
  m_descriptor->sqln = static_cast<ISC_SHORT>(slots);
  m_updated.assign(slots, false);
}

// Must run before AllocVariables, which gives an indicator only to columns nullable at that time.
void RowImpl::MakeNullable() {
  for (int i = 0; i < Described(); ++i) {
    m_descriptor->sqlvar[i].sqltype |= 1;
  }
}

void RowImpl::AllocVariables() {
  RequireInitialized("RowImpl::AllocVariables");
  const int columns = Described();
  // Every buffer is sized before any address goes into the area, so a refused column leaves no half-set area.
  std::vector<std::vector<char>> values(columns);
  for (int i = 0; i < columns; ++i) {
    const XSQLVAR& var = m_descriptor->sqlvar[i];
    const size_t bytes = BufferBytes(var);
    // A negative sqllen is refused as well, so a malformed description never reaches the area.
    if (bytes == 0 || var.sqllen < 0) {
      throw LogicExceptionImpl("RowImpl::AllocVariables", "Found an unknown sqltype !");
    }
    // Texts start as spaces; the zero byte after them stays.
    const int code = TypeCode(var);
    values[i].assign(bytes, code == SQL_TEXT || code == SQL_VARYING ? ' ' : 0);
    if (code == SQL_VARYING) {
      // A zero length word makes a fresh VARCHAR read as empty.
      values[i][0] = values[i][1] = 0;
    }
    if (code == SQL_TEXT || code == SQL_VARYING) {
      values[i].back() = 0;
    }
  }
  m_values = std::move(values);
  // Every nullable column reads as null until it is set or a fetch fills its indicator.
  m_indicators.assign(columns, -1);
  for (int i = 0; i < columns; ++i) {
    XSQLVAR& var = m_descriptor->sqlvar[i];
    // The inner vectors' storage moved with m_values, so these addresses stay valid until the
    // buffers are replaced.
    var.sqldata = m_values[i].data();
    var.sqlind = IsNullable(var) ? &m_indicators[i] : nullptr;
  }
}

bool RowImpl::HasUnsetColumns() const {
  const int columns = Described();
  // Only described columns are checked; SetNull counts as setting a column.
  return std::any_of(m_updated.begin(), m_updated.begin() + columns, [](bool set) { return !set; });
}

void RowImpl::RequireInitialized(const char* context) const {
  if (!m_descriptor) {
    throw LogicExceptionImpl(context, "The row is not initialized.");
  }
}

XSQLVAR& RowImpl::Column(const char* context, int col) {
  // Indexes are 1-based. Before AllocVariables, m_values is empty and every index is refused, as
  // is 0.
  if (col < 1 || col > Described() || static_cast<size_t>(col) > m_values.size()) {
    throw LogicExceptionImpl(context, "Variable index out of range.");
  }
  return m_descriptor->sqlvar[col - 1];
}

// A null result means SQL NULL; a column without the nullable bit is never null.
const XSQLVAR* RowImpl::ValueOf(int col) {
  const XSQLVAR& var = Column(kGetContext, col);
  if (IsNullable(var) && *var.sqlind != 0) {
    return nullptr;
  }
  return &var;
}

void RowImpl::MarkSet(XSQLVAR& var, int col) {
  // Clearing the indicator makes a nullable column non-null again after an earlier SetNull.
  if (IsNullable(var)) {
    *var.sqlind = 0;
  }
  m_updated[col - 1] = true;
}

// ---- sets

void RowImpl::SetNull(int col) {
  static constexpr const char* kContext = "Row::SetNull";
  RequireInitialized(kContext);
  XSQLVAR& var = Column(kContext, col);
  if (!IsNullable(var)) {
    throw LogicExceptionImpl(kContext, "This column can't be null.");
  }
  *var.sqlind = -1;
  // A null counts as a set value for ColumnUpdated and HasUnsetColumns.
  m_updated[col - 1] = true;
}

void RowImpl::Set(int col, FBC::Blob value) {
  static constexpr const char* kContext = "Row::Set[Blob]";
  RequireInitialized(kContext);
  if (!value) {
    throw LogicExceptionImpl(kContext, "Can't set an unbound Blob.");
  }
  // A row built without a database or transaction skips the matching check.
  if (m_database != nullptr && value->DatabasePtr().get() != m_database) {
    throw LogicExceptionImpl(kContext, "IBlob and Row attached to different databases");
  }
  if (m_transaction != nullptr && value->TransactionPtr().get() != m_transaction) {
    throw LogicExceptionImpl(kContext, "IBlob and Row attached to different transactions");
  }
  SetBlob(col, *value.get());
}

void RowImpl::Set(int col, const FBC::DBKey& value) {
  RequireInitialized("Row::Set[DBKey]");
  SetDBKey(col, value);
}

void RowImpl::Set(int col, const FBC::Time& value) {
  static constexpr const char* kContext = "Row::Set[Time]";
  RequireInitialized(kContext);
  // Dialect 1 has no TIME type, so a Time value is refused before the column is looked at.
  if (m_dialect == 1) {
    throw LogicExceptionImpl(kContext, "Requires use of a dialect 3 database.");
  }
  SetTime(col, value);
}

void RowImpl::Set(int col, const FBC::Date& value) {
  RequireInitialized("Row::Set[Date]");
  // SetTimestamp then requires an SQL_TIMESTAMP column, so a dialect-1 Date never goes to a
  // SQL_TYPE_DATE column.
  if (m_dialect == 1) {
    // A dialect-1 DATE is a timestamp.
    SetTimestamp(col, FBC::Timestamp(value));
  } else {
    SetDate(col, value);
  }
}

void RowImpl::Set(int col, const FBC::Timestamp& value) {
  RequireInitialized("Row::Set[Timestamp]");
  SetTimestamp(col, value);
}

void RowImpl::Set(int col, double value) {
  RequireInitialized("Row::Set[double]");
  SetFloating(col, value, ValueKind::Double);
}

void RowImpl::Set(int col, float value) {
  RequireInitialized("Row::Set[float]");
  SetFloating(col, value, ValueKind::Float);
}

void RowImpl::Set(int col, int64_t value) {
  RequireInitialized("Row::Set[int64_t]");
  SetInteger(col, value, ValueKind::Int64);
}

void RowImpl::Set(int col, int32_t value) {
  RequireInitialized("Row::Set[int32_t]");
  SetInteger(col, value, ValueKind::Int32);
}

void RowImpl::Set(int col, int16_t value) {
  RequireInitialized("Row::Set[int16_t]");
  SetInteger(col, value, ValueKind::Int16);
}

void RowImpl::Set(int col, const std::string& value) {
  RequireInitialized("Row::Set[string]");
  // Only the String kind may go into a BLOB column (see SetText). The char* and void* sets pass
  // Int8, so BLOB columns refuse them.
  SetText(col, value.data(), value.size(), ValueKind::String);
}

void RowImpl::Set(int col, const char* value) {
  static constexpr const char* kContext = "Row::Set[char*]";
  RequireInitialized(kContext);
  if (value == nullptr) {
    throw LogicExceptionImpl(kContext, "null char* pointer detected.");
  }
  SetText(col, value, std::strlen(value), ValueKind::Int8);
}

void RowImpl::Set(int col, const void* value, int length) {
  static constexpr const char* kContext = "Row::Set[void*]";
  RequireInitialized(kContext);
  if (value == nullptr) {
    throw LogicExceptionImpl(kContext, "null char* pointer detected.");
  }
  if (length < 0) {
    throw LogicExceptionImpl(kContext, "Length must be >= 0");
  }
  // Bytes are copied as given; zero bytes inside the data are kept in both CHAR and VARCHAR
  // columns.
  SetText(col, static_cast<const char*>(value), static_cast<size_t>(length), ValueKind::Int8);
}

void RowImpl::Set(int col, bool value) {
  RequireInitialized("Row::Set[bool]");
  SetBool(col, value);
}

// The value is stored unscaled. On a NUMERIC column with two places, Set(col, 5) stores 5, which
// GetFloating reads back as 0.05.
void RowImpl::SetInteger(int col, int64_t value, ValueKind kind) {
  XSQLVAR& var = Column(kSetContext, col);
  const int code = TypeCode(var);
  if (!IsIntegerColumn(code)) {
    throw WrongTypeImpl(kSetContext, var.sqltype, kind, kIncompatible);
  }
  const IntegerRange range = RangeOf(code);
  // For example, 40000 into a SQL_SHORT column throws, with the buffer unchanged.
  if (value < range.min || value > range.max) {
    throw LogicExceptionImpl(kSetContext, kOutOfRange);
  }
  StoreInteger(var, value);
  MarkSet(var, col);
}

void RowImpl::SetFloating(int col, double value, ValueKind kind) {
  XSQLVAR& var = Column(kSetContext, col);
  const int code = TypeCode(var);
  if (IsIntegerColumn(code)) {
    // Rounding halves toward +infinity: 2.25 at one place gives 22.5 + 0.5 = 23, stored as 23
    // (2.3), while -2.25 gives -22.
    const double scaled = ScaleAndRound(value, DecimalPlaces(kSetContext, var));
    const IntegerRange range = RangeOf(code);
    // The upper bound is max + 1, exact in a double even for 64 bits; NaN fails both comparisons.
    if (!(scaled >= static_cast<double>(range.min) && scaled < static_cast<double>(range.max) + 1.0)) {
      throw LogicExceptionImpl(kSetContext, kOutOfRange);
    }
    StoreInteger(var, static_cast<int64_t>(scaled));
  } else if (code == SQL_FLOAT && kind == ValueKind::Float && var.sqlscale == 0) {
    Store(var, static_cast<float>(value));
  } else if (code == SQL_DOUBLE && kind == ValueKind::Double) {
    const int places = DecimalPlaces(kSetContext, var);
    // With a scale the double is rounded to those places, so 2.25 at one place is stored as 2.3.
    Store(var, places == 0 ? value : ScaleAndRound(value, places) / kPowersOfTen[places]);
  } else {
    throw WrongTypeImpl(kSetContext, var.sqltype, kind, kIncompatible);
  }
  MarkSet(var, col);
}

void RowImpl::SetText(int col, const char* data, size_t length, ValueKind kind) {
  XSQLVAR& var = Column(kSetContext, col);
  const size_t capacity = Length(var);
  switch (TypeCode(var)) {
    case SQL_VARYING: {
      // Longer text is cut without error: a VARCHAR(5) given "abcdefg" stores "abcde" with length
      // 5.
      const size_t stored = std::min(length, capacity);
      Store(var, static_cast<ISC_SHORT>(stored));
      std::memcpy(var.sqldata + sizeof(ISC_SHORT), data, stored);
      break;
    }
    case SQL_TEXT: {
      const size_t stored = std::min(length, capacity);
      std::memcpy(var.sqldata, data, stored);
      // The rest is padded with spaces: CHAR(5) given "ab" holds "ab   ".
      std::memset(var.sqldata + stored, ' ', capacity - stored);
      break;
    }
    case SQL_BLOB: {
      if (kind != ValueKind::String) {
        throw WrongTypeImpl(kSetContext, var.sqltype, kind, kIncompatible);
      }
      // The text goes into a new blob of the row's database and transaction; the column takes its id.
      BlobImpl blob(m_database, m_transaction);
      blob.Save(std::string(data, length));
      ISC_QUAD id{};
      blob.GetId(&id);
      Store(var, id);
      break;
    }
    default:
      throw WrongTypeImpl(kSetContext, var.sqltype, kind, kIncompatible);
  }
  MarkSet(var, col);
}

void RowImpl::SetBool(int col, bool value) {
  XSQLVAR& var = Column(kSetContext, col);
  const int code = TypeCode(var);
  if (IsIntegerColumn(code)) {
    // An integer column holds 1 or 0 whatever its scale.
    StoreInteger(var, value ? 1 : 0);
    MarkSet(var, col);
  } else if (code == SQL_VARYING || code == SQL_TEXT) {
    // SetText marks the column, so nothing more is done here.
    SetText(col, value ? "T" : "F", 1, ValueKind::Bool);
  } else {
    throw WrongTypeImpl(kSetContext, var.sqltype, ValueKind::Bool, kIncompatible);
  }
}

void RowImpl::SetTimestamp(int col, const FBC::Timestamp& value) {
  XSQLVAR& var = Column(kSetContext, col);
  RequireType(kSetContext, var, SQL_TIMESTAMP, ValueKind::Timestamp);
  // The engine's date and time words come from EncodeTimestamp and are copied into ISC_TIMESTAMP
  // in that order.
  const FBC::EncodedTimestamp encoded = FBC::EncodeTimestamp(value);
  ISC_TIMESTAMP stored{encoded.date, encoded.time};
  Store(var, stored);
  MarkSet(var, col);
}

void RowImpl::SetDate(int col, const FBC::Date& value) {
  XSQLVAR& var = Column(kSetContext, col);
  RequireType(kSetContext, var, SQL_TYPE_DATE, ValueKind::Date);
  Store(var, static_cast<ISC_DATE>(FBC::EncodeDate(value)));
  MarkSet(var, col);
}

void RowImpl::SetTime(int col, const FBC::Time& value) {
  XSQLVAR& var = Column(kSetContext, col);
  RequireType(kSetContext, var, SQL_TYPE_TIME, ValueKind::Time);
  // TimeValue() is stored unchanged as the engine's ISC_TIME.
  Store(var, static_cast<ISC_TIME>(value.TimeValue()));
  MarkSet(var, col);
}

void RowImpl::SetDBKey(int col, const FBC::DBKey& value) {
  XSQLVAR& var = Column(kSetContext, col);
  RequireType(kSetContext, var, SQL_TEXT, ValueKind::DBKey);
  // Refused, with nothing copied, unless the key is exactly as long as the column.
  value.GetKey(var.sqldata, var.sqllen);
  MarkSet(var, col);
}

void RowImpl::SetBlob(int col, FBC::IBlob& blob) {
  XSQLVAR& var = Column(kSetContext, col);
  RequireType(kSetContext, var, SQL_BLOB, ValueKind::Blob);
  ISC_QUAD id{};
  // Only the blob's id is copied; the row keeps no reference to the blob object.
  ToImpl(blob).GetId(&id);
  Store(var, id);
  MarkSet(var, col);
}

// ---- gets

bool RowImpl::IsNull(const std::string& name) {
  RequireInitialized("Row::IsNull");
  // ColumnNum throws for an unknown name, so no name lookup ever returns false.
  return IsNull(ColumnNum(name));
}

bool RowImpl::IsNull(int col) {
  static constexpr const char* kContext = "Row::IsNull";
  RequireInitialized(kContext);
  const XSQLVAR& var = Column(kContext, col);
  // A non-nullable column is never null, whatever its indicator field holds.
  return IsNullable(var) && *var.sqlind != 0;
}

// Every by-name Get resolves the column once through ColumnNum and then uses the index overload,
// so both share the same type rules.
template <class Value>
bool RowImpl::GetByName(const char* context, const std::string& name, Value& value) {
  RequireInitialized(context);
  return Get(ColumnNum(name), value);
}

bool RowImpl::Get(const std::string& name, FBC::Blob& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, FBC::DBKey& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, FBC::Time& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, FBC::Date& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, FBC::Timestamp& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, double& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, float& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, int64_t& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, int32_t& value) { return GetByName("Row::Get", name, value); }
bool RowImpl::Get(const std::string& name, int16_t& value) { return GetByName("Row::Get", name, value); }
// The context differs only for the initialisation check; the index overload uses its own contexts.
bool RowImpl::Get(const std::string& name, std::string& value) { return GetByName("Row::GetString", name, value); }
bool RowImpl::Get(const std::string& name, bool& value) { return GetByName("Row::Get", name, value); }

bool RowImpl::Get(const std::string& name, void* buffer, int& length) {
  RequireInitialized("Row::Get[void*,int]");
  return Get(ColumnNum(name), buffer, length);
}

// Reads the stored integer unscaled. An SQL_INT64 holding 40000 read into int16_t throws, and
// `value` is left as it was.
template <class Integer>
bool RowImpl::GetInteger(int col, Integer& value, ValueKind kind) {
  RequireInitialized("Row::Get");
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    // A null column returns true and leaves `value` untouched, as every Get does.
    return true;
  }
  if (!IsIntegerColumn(TypeCode(*var))) {
    throw WrongTypeImpl(kGetContext, var->sqltype, kind, kIncompatible);
  }
  const int64_t stored = LoadInteger(*var);
  if (stored < std::numeric_limits<Integer>::min() || stored > std::numeric_limits<Integer>::max()) {
    throw LogicExceptionImpl(kGetContext, kOutOfRange);
  }
  value = static_cast<Integer>(stored);
  return false;
}

template <class Floating>
bool RowImpl::GetFloating(int col, Floating& value, ValueKind kind) {
  RequireInitialized("Row::Get");
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  const int code = TypeCode(*var);
  if (IsIntegerColumn(code)) {
    // The stored integer is divided by 10 to the column's places, so 1235 with two places reads as
    // 12.35.
    value = static_cast<Floating>(static_cast<double>(LoadInteger(*var)) /
                                  kPowersOfTen[DecimalPlaces(kGetContext, *var)]);
  } else if (code == SQL_FLOAT && kind == ValueKind::Float) {
    value = static_cast<Floating>(Load<float>(*var));
  } else if (code == SQL_DOUBLE && kind == ValueKind::Double) {
    const int places = DecimalPlaces(kGetContext, *var);
    const double stored = Load<double>(*var);
    // A scaled DOUBLE is rounded to its places again on the way out.
    value = static_cast<Floating>(places == 0 ? stored : ScaleAndRound(stored, places) / kPowersOfTen[places]);
  } else {
    throw WrongTypeImpl(kGetContext, var->sqltype, kind, kIncompatible);
  }
  return false;
}

// `data` points into the row's own buffer with no copy; it holds until the buffers are replaced or
// the row is destroyed.
bool RowImpl::GetBytes(int col, const char*& data, int& length) {
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  switch (TypeCode(*var)) {
    case SQL_VARYING: {
      const ISC_SHORT stored = Load<ISC_SHORT>(*var);
      // A length word outside 0 to sqllen throws instead of reading past the buffer.
      if (stored < 0 || stored > var->sqllen) {
        throw LogicExceptionImpl(kGetContext, "VARCHAR column %d holds %d bytes, more than its size %d.", col,
                                 stored, var->sqllen);
      }
      data = var->sqldata + sizeof(ISC_SHORT);
      length = stored;
      return false;
    }
    case SQL_TEXT:
      data = var->sqldata;
      // CHAR always returns its full length, trailing pad spaces included.
      length = var->sqllen;
      return false;
    default:
      throw WrongTypeImpl(kGetContext, var->sqltype, ValueKind::Int8, kIncompatible);
  }
}

bool RowImpl::Get(int col, FBC::Blob& value) {
  static constexpr const char* kContext = "Row::Get";
  RequireInitialized(kContext);
  if (!value) {
    throw LogicExceptionImpl(kContext, "Can't read into an unbound Blob.");
  }
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  RequireType(kGetContext, *var, SQL_BLOB, ValueKind::Blob);
  const ISC_QUAD id = Load<ISC_QUAD>(*var);
  // Only the id moves into the caller's blob; the blob's own database and transaction are not
  // checked.
  ToImpl(*value.get()).SetId(&id);
  return false;
}

bool RowImpl::Get(int col, FBC::DBKey& value) {
  RequireInitialized("Row::Get");
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  RequireType(kGetContext, *var, SQL_TEXT, ValueKind::DBKey);
  value.SetKey(var->sqldata, var->sqllen);
  return false;
}

bool RowImpl::Get(int col, FBC::Time& value) {
  RequireInitialized("Row::Get");
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  RequireType(kGetContext, *var, SQL_TYPE_TIME, ValueKind::Time);
  value.SetTime(static_cast<int32_t>(Load<ISC_TIME>(*var)));
  return false;
}

bool RowImpl::Get(int col, FBC::Date& value) {
  RequireInitialized("Row::Get");
  // The column must be SQL_TIMESTAMP; the time of day is dropped.
  if (m_dialect == 1) {
    // A dialect-1 DATE is a timestamp; the day is kept.
    FBC::Timestamp timestamp;
    const bool isNull = Get(col, timestamp);
    if (!isNull) {
      value.SetDate(timestamp.DayNumber());
    }
    // Returns Get's null flag, so `value` is left alone for a null column.
    return isNull;
  }
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  RequireType(kGetContext, *var, SQL_TYPE_DATE, ValueKind::Date);
  value = FBC::DecodeDate(Load<ISC_DATE>(*var));
  return false;
}

bool RowImpl::Get(int col, FBC::Timestamp& value) {
  RequireInitialized("Row::Get");
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  RequireType(kGetContext, *var, SQL_TIMESTAMP, ValueKind::Timestamp);
  const ISC_TIMESTAMP stored = Load<ISC_TIMESTAMP>(*var);
  value = FBC::DecodeTimestamp(FBC::EncodedTimestamp{stored.timestamp_date, stored.timestamp_time});
  return false;
}

bool RowImpl::Get(int col, double& value) { return GetFloating(col, value, ValueKind::Double); }
bool RowImpl::Get(int col, float& value) { return GetFloating(col, value, ValueKind::Float); }
bool RowImpl::Get(int col, int64_t& value) { return GetInteger(col, value, ValueKind::Int64); }
bool RowImpl::Get(int col, int32_t& value) { return GetInteger(col, value, ValueKind::Int32); }
bool RowImpl::Get(int col, int16_t& value) { return GetInteger(col, value, ValueKind::Int16); }

bool RowImpl::Get(int col, std::string& value) {
  RequireInitialized("Row::Get");
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  // A blob's content is read through a temporary BlobImpl on the row's database and transaction.
  if (TypeCode(*var) == SQL_BLOB) {
    BlobImpl blob(m_database, m_transaction);
    const ISC_QUAD id = Load<ISC_QUAD>(*var);
    blob.SetId(&id);
    blob.Load(value);
    return false;
  }
  const char* data = nullptr;
  int length = 0;
  // Checked here so the error names String rather than the Int8 that GetBytes would report.
  if (TypeCode(*var) != SQL_TEXT && TypeCode(*var) != SQL_VARYING) {
    throw WrongTypeImpl(kGetContext, var->sqltype, ValueKind::String, kIncompatible);
  }
  GetBytes(col, data, length);
  value.assign(data, static_cast<size_t>(length));
  return false;
}

bool RowImpl::Get(int col, void* buffer, int& length) {
  static constexpr const char* kContext = "Row::Get";
  RequireInitialized(kContext);
  if (buffer == nullptr) {
    throw LogicExceptionImpl(kContext, "Null pointer detected");
  }
  if (length < 0) {
    throw LogicExceptionImpl(kContext, "Length must be >= 0");
  }
  const char* data = nullptr;
  int stored = 0;
  if (GetBytes(col, data, stored)) {
    return true;
  }
  // `length` gives the caller's capacity in and the copied count out: capacity 4 and 10 stored
  // bytes copy 4 and leave length 4, with no error for the cut.
  length = std::min(length, stored);
  std::memcpy(buffer, data, static_cast<size_t>(length));
  return false;
}

bool RowImpl::Get(int col, bool& value) {
  RequireInitialized("Row::Get");
  const XSQLVAR* var = ValueOf(col);
  if (var == nullptr) {
    return true;
  }
  const int code = TypeCode(*var);
  if (IsIntegerColumn(code)) {
    value = LoadInteger(*var) != 0;
  } else if (code == SQL_TEXT || code == SQL_VARYING) {
    const char* data = nullptr;
    int length = 0;
    GetBytes(col, data, length);
    // "Yes" and "1" read as true, while "no" and an empty VARCHAR read as false.
    value = length >= 1 && IsTrueLetter(data[0]);
  } else {
    throw WrongTypeImpl(kGetContext, var->sqltype, ValueKind::Bool, kIncompatible);
  }
  return false;
}

// ---- descriptions

int RowImpl::ColumnNum(const std::string& name) {
  // Column names are searched first, then aliases, so a column named X wins over another column
  // aliased X. The result is 1-based.
  static constexpr const char* kContext = "Row::ColumnNum";
  RequireInitialized(kContext);
  if (name.empty()) {
    throw LogicExceptionImpl(kContext, "Column name <empty> not found.");
  }
  const int columns = Described();
  for (int i = 0; i < columns; ++i) {
    const XSQLVAR& var = m_descriptor->sqlvar[i];
    if (SameName(name, var.sqlname_length, var.sqlname)) {
      return i + 1;
    }
  }
  for (int i = 0; i < columns; ++i) {
    const XSQLVAR& var = m_descriptor->sqlvar[i];
    if (SameName(name, var.aliasname_length, var.aliasname)) {
      return i + 1;
    }
  }
  throw LogicExceptionImpl(kContext, "Could not find matching column.");
}

std::string RowImpl::ColumnName(int col) {
  RequireInitialized("Row::ColumnName");
  const XSQLVAR& var = Column("Row::ColumName", col);
  return std::string(NameOf(var.sqlname_length, var.sqlname));
}

std::string RowImpl::ColumnAlias(int col) {
  static constexpr const char* kContext = "Row::ColumnAlias";
  RequireInitialized(kContext);
  const XSQLVAR& var = Column(kContext, col);
  return std::string(NameOf(var.aliasname_length, var.aliasname));
}

std::string RowImpl::ColumnTable(int col) {
  static constexpr const char* kContext = "Row::ColumnTable";
  RequireInitialized(kContext);
  const XSQLVAR& var = Column(kContext, col);
  return std::string(NameOf(var.relname_length, var.relname));
}

FBC::SqlDataType RowImpl::ColumnType(int col) {
  static constexpr const char* kContext = "Row::ColumnType";
  RequireInitialized(kContext);
  // CHAR and VARCHAR both report String; use the subtype or size to tell them apart.
  switch (TypeCode(Column(kContext, col))) {
    case SQL_ARRAY:
      return FBC::SqlDataType::Array;
    case SQL_BLOB:
      return FBC::SqlDataType::Blob;
    case SQL_TYPE_DATE:
      return FBC::SqlDataType::Date;
    case SQL_TYPE_TIME:
      return FBC::SqlDataType::Time;
    case SQL_TIMESTAMP:
      return FBC::SqlDataType::Timestamp;
    case SQL_TEXT:
    case SQL_VARYING:
      return FBC::SqlDataType::String;
    case SQL_SHORT:
      return FBC::SqlDataType::Smallint;
    case SQL_LONG:
      return FBC::SqlDataType::Integer;
    case SQL_INT64:
      return FBC::SqlDataType::Bigint;
    case SQL_FLOAT:
      return FBC::SqlDataType::Float;
    case SQL_DOUBLE:
      return FBC::SqlDataType::Double;
    default:
      throw LogicExceptionImpl(kContext, "Found an unknown sqltype !");
  }
}

int RowImpl::ColumnSubtype(int col) {
  static constexpr const char* kContext = "Row::ColumnSubtype";
  RequireInitialized(kContext);
  return Column(kContext, col).sqlsubtype;
}

int RowImpl::ColumnSize(int col) {
  static constexpr const char* kContext = "Row::ColumnSize";
  RequireInitialized(kContext);
  return Column(kContext, col).sqllen;
}

int RowImpl::ColumnScale(int col) {
  static constexpr const char* kContext = "Row::ColumnScale";
  RequireInitialized(kContext);
  // Gives places as a positive number: sqlscale -2 gives 2, and a positive scale gives 0.
  return std::max(0, -Column(kContext, col).sqlscale);
}

int RowImpl::Columns() {
  RequireInitialized("Row::Columns");
  return Described();
}

bool RowImpl::ColumnUpdated(int col) {
  static constexpr const char* kContext = "Row::ColumnUpdated";
  RequireInitialized(kContext);
  // Called only for its range check, so a bad index throws before m_updated is read.
  Column(kContext, col);
  return m_updated[col - 1];
}

bool RowImpl::AnyUpdated() {
  RequireInitialized("Row::ColumnUpdated");
  // Only described columns count, as in HasUnsetColumns.
  return std::any_of(m_updated.begin(), m_updated.begin() + Described(), [](bool set) { return set; });
}

FBC::Database RowImpl::DatabasePtr() { return FBC::Database(m_database); }

FBC::Transaction RowImpl::TransactionPtr() { return FBC::Transaction(m_transaction); }

// The unique_ptr frees the copy if anything throws before it is handed to FBC::Row.
FBC::Row RowImpl::Copy() {
  auto copy = std::make_unique<RowImpl>(*this);
  return FBC::Row(copy.release());
}

}  // namespace fbc_internals
