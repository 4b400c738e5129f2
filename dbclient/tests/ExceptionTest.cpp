// Texts and codes of the engine-error and type-mismatch exceptions.
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/WrongTypeImpl_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using fbc_internals::ValueKind;

// Each case checks the last line of the text, which is the SQL type's name, then "  and  ", then
// the value kind's name. An unknown SQL code (999) leaves the left side empty, and an unknown kind
// (14) leaves the right side empty. 497 reads as INTEGER just like 496.
TEST(WrongType, LastLineNamesBothSidesOrNothingForUnknownCodes) {
  struct Case {
    int32_t sqlType;
    ValueKind kind;
    const char* line;
  };
  const Case cases[] = {
      {496, ValueKind::String, "INTEGER  and  std::string\n"},
      {497, ValueKind::Int8, "INTEGER  and  int8_t\n"},  // the nullable bit does not matter
      {580, ValueKind::DBKey, "BIGINT  and  DBKey\n"},
      {452, ValueKind::Timestamp, "CHAR  and  Timestamp\n"},
      {999, ValueKind::Bool, "  and  bool\n"},
      {570, static_cast<ValueKind>(14), "DATE  and  \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The message is formatted printf-style, so "column %d" with 3 gives "Message: column 3". A
    // blank line then separates it from the type line.
    const fbc_internals::WrongTypeImpl e("Row::Get", c.sqlType, c.kind, "column %d", 3);
    EXPECT_EQ(std::string(e.what()),
              std::string("*** FBC::WrongType ***\nContext: Row::Get\nMessage: column 3\n\n") + c.line);
  }
}

TEST(WrongType, IsCaughtAsALogicException) {
  // A null message is accepted. EXPECT_THROW passes only if WrongTypeImpl can be caught as an
  // FBC::LogicException.
  EXPECT_THROW(throw fbc_internals::WrongTypeImpl("", 496, ValueKind::Float, nullptr), FBC::LogicException);
}

TEST(SQLException, StatusWithoutSqlCodeLeavesTheSqlLinesOut) {
  // An empty status has no SQL code (-999): only the engine part follows the common text.
  fbc_internals::StatusVector status;
  // With a null message no "Message:" line is written, so the context line is followed directly by
  // the blank line and the engine part.
  const fbc_internals::SQLExceptionImpl e(status, "Transaction::Commit", nullptr);
  EXPECT_EQ(e.SqlCode(), -999);
  EXPECT_EQ(e.EngineCode(), 0);
  EXPECT_STREQ(e.what(),
               "*** FBC::SQLException ***\nContext: Transaction::Commit\n\nEngine Code    : 0\nEngine Message :\n\n");
}

TEST(SQLException, StatusVectorJudgesOnlyTheFirstTwoWords) {
  fbc_internals::StatusVector status;
  EXPECT_FALSE(status.HasError());
  // A first word of 1 alone is no error. HasError also needs a nonzero second word.
  status.Words()[0] = 1;
  EXPECT_FALSE(status.HasError());
  status.Words()[1] = isc_network_error;
  EXPECT_TRUE(status.HasError());
  EXPECT_EQ(status.EngineCode(), isc_network_error);
  // EngineCode reads the second word only while the first is 1; any other first word gives 0, even
  // with the code still in place.
  status.Words()[0] = 3;
  EXPECT_EQ(status.EngineCode(), 0);
  status.Reset();
  EXPECT_FALSE(status.HasError());
}

TEST(SQLException, StatusVectorListsEveryErrorCodeAndTheSystemErrorBeforeTheWarnings) {
  // As the engine reports a file it cannot open: strings, a counted string, a second code, errno, then a warning.
  static const char kOperation[] = "open";
  static const char kFile[] = "/no/such.fdb";
  fbc_internals::StatusVector status;
  // The walk must skip each argument's payload. isc_arg_string takes one word, and isc_arg_cstring
  // takes a length plus a pointer (12 is the length of "/no/such.fdb"). isc_arg_unix carries errno
  // 2. The isc_login after isc_arg_warning must not appear among the engine codes.
  const ISC_STATUS words[] = {isc_arg_gds,     isc_io_error,
                              isc_arg_string,  reinterpret_cast<ISC_STATUS>(kOperation),
                              isc_arg_cstring, 12,
                              reinterpret_cast<ISC_STATUS>(kFile), isc_arg_gds,
                              isc_io_open_err, isc_arg_unix,
                              2,               isc_arg_warning,
                              isc_login,       isc_arg_end};
  std::copy(std::begin(words), std::end(words), status.Words());
  EXPECT_EQ(status.EngineCodes(), (std::vector<int32_t>{isc_io_error, isc_io_open_err}));
  EXPECT_EQ(status.SystemError(), 2);

  // The whole vector filled with arguments ends at its last word.
  for (int i = 0; i < fbc_internals::StatusVector::kWords; i += 2) {
    status.Words()[i] = isc_arg_gds;
    status.Words()[i + 1] = isc_network_error;
  }
  EXPECT_EQ(status.EngineCodes().size(), static_cast<std::size_t>(fbc_internals::StatusVector::kWords / 2));
  EXPECT_EQ(status.SystemError(), 0);

  // Reset empties the vector, so no codes are listed afterwards.
  status.Reset();
  EXPECT_TRUE(status.EngineCodes().empty());
}
