// Conversions between program values and every supported column type, through statements on the embedded engine.
#include "dbclient/FBCBlobFactory.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCIRow.h"
#include "dbclient/FBCWrongType.h"
#include "dbclient/tests/ErrorText.h"
#include "dbclient/tests/StatementTestDatabase.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using Setter = std::function<void(FBC::IStatement&)>;

// Builds the whole what() text of FBC::WrongType. It holds the context, a fixed message, then the
// SQL type and the program type, separated by two spaces on each side and ending in a newline.
std::string WrongTypeText(const char* context, const char* sqlType, const char* kind) {
  return std::string("*** FBC::WrongType ***\nContext: ") + context + "\nMessage: Incompatible types.\n\n" + sqlType +
         "  and  " + kind + "\n";
}

// Range failures name different contexts for setting and for getting, so the text is built once
// for each direction.
const std::string kOutOfRangeOnSet = LogicText("RowImpl::SetValue", "Out of range numeric conversion !");
const std::string kOutOfRangeOnGet = LogicText("RowImpl::GetValue", "Out of range numeric conversion !");

// The fixture has one column for each supported type. The columns vary by scale (S2, I2, I3, B2
// against SI, I, BI) and by text kind (CHAR against VARCHAR), so conversions can be compared case
// by case.
class RowConversion : public StatementTestDatabase {
 protected:
  void SetUp() override {
    // The table is created and committed before the base SetUp runs, so it is in place before the
    // base class prepares anything.
    CommitSql(m_db,
              "CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, C5 CHAR(5), V5 VARCHAR(5), SI SMALLINT, "
              "S2 NUMERIC(4,2), I INTEGER, I2 NUMERIC(9,2), I3 NUMERIC(9,3), BI BIGINT, B2 NUMERIC(18,2), "
              "F FLOAT, D DOUBLE PRECISION, TS TIMESTAMP, DT DATE, TM TIME, BL BLOB SUB_TYPE TEXT)");
    StatementTestDatabase::SetUp();
  }

  // Stores one value into `column` of the only row through a parameter.
  void Store(const std::string& column, const Setter& set) {
    // ID is the primary key, and every store uses ID 1, so the table is emptied first.
    ExecuteSql(m_db, m_tr, "DELETE FROM V");
    FBC::Statement insert = NewStatement("INSERT INTO V (ID, " + column + ") VALUES (1, ?)");
    set(*insert.get());
    insert->Execute();
  }

  // The only row: the column itself and, as "TXT", the engine's own text of it (empty for a blob, which may be
  // too long for it).
  FBC::Row Read(const std::string& column) {
    // Casting to VARCHAR(40) yields the engine's own rendering of the value, which is compared
    // with the binding's conversion. A blob gets '' instead.
    const std::string text = column == "BL" ? "''" : "CAST(" + column + " AS VARCHAR(40))";
    FBC::Statement select = NewStatement("SELECT " + column + ", " + text + " AS TXT FROM V");
    select->Execute();
    FBC::Row row;
    // The fetched row is returned and used after select is destroyed, which relies on fetched rows
    // being copies.
    EXPECT_TRUE(select->Fetch(row));
    return row;
  }

  std::string EngineText(const std::string& column) {
    std::string text;
    // Get returns true for NULL, so EXPECT_FALSE also asserts that the value was present.
    EXPECT_FALSE(Read(column)->Get("TXT", text));
    return text;
  }

  template <class Value>
  Value ReadAs(const std::string& column) {
    // The value is value-initialised, so a Get that writes nothing yields zero.
    Value value{};
    EXPECT_FALSE(Read(column)->Get(1, value));
    return value;
  }

  // The error of setting a value into `column`, after which the column still holds what was set before.
  std::string RefusedSet(const std::string& column, const Setter& good, const Setter& bad) {
    // The good value is set first and the bad one is then tried inside ErrorOf. Executing
    // afterwards stores whatever the parameter still holds, so reading back the good value shows
    // the refused set changed nothing.
    ExecuteSql(m_db, m_tr, "DELETE FROM V");
    FBC::Statement insert = NewStatement("INSERT INTO V (ID, " + column + ") VALUES (1, ?)");
    good(*insert.get());
    const std::string error = ErrorOf([&] { bad(*insert.get()); });
    insert->Execute();
    return error;
  }
};

TEST_F(RowConversion, TextColumnsArePaddedCutAndKeptByteForByte) {
  struct Case {
    const char* name;
    const char* column;
    Setter set;
    std::string value;
  };
  const Case cases[] = {
      {"CHAR pads with spaces", "C5", [](FBC::IStatement& st) { st.Set(1, std::string("AB")); }, "AB   "},
      {"VARCHAR keeps the length", "V5", [](FBC::IStatement& st) { st.Set(1, std::string("AB")); }, "AB"},
      {"VARCHAR cuts at its size", "V5", [](FBC::IStatement& st) { st.Set(1, std::string("ABCDEFG")); }, "ABCDE"},
      {"CHAR cuts a C string", "C5", [](FBC::IStatement& st) { st.Set(1, "ABCDEFG"); }, "ABCDE"},
      {"bytes keep a NUL", "V5", [](FBC::IStatement& st) { st.Set(1, "A\0B", 3); }, std::string("A\0B", 3)},
      {"bytes into CHAR", "C5", [](FBC::IStatement& st) { st.Set(1, "xy", 2); }, "xy   "},
      {"true into CHAR", "C5", [](FBC::IStatement& st) { st.Set(1, true); }, "T    "},
      {"false into VARCHAR", "V5", [](FBC::IStatement& st) { st.Set(1, false); }, "F"},
      {"empty text", "V5", [](FBC::IStatement& st) { st.Set(1, std::string()); }, ""},
  };
  for (const Case& c : cases) {
    // Each case is checked twice, once by the binding's own read and once by the engine's text.
    // This confirms padding, cutting and kept NULs on both sides. Booleans become "T" or "F".
    SCOPED_TRACE(c.name);
    Store(c.column, c.set);
    EXPECT_EQ(ReadAs<std::string>(c.column), c.value);
    EXPECT_EQ(EngineText(c.column), c.value);
  }

  Store("V5", [](FBC::IStatement& st) { st.Set(1, std::string("ABCDE")); });
  FBC::Row row = Read("V5");
  // The length is both input and output. On the way in it is the room in the buffer; on the way
  // out it is the number of bytes copied. So 3 gives "ABC", and 8 copies all five bytes and sets
  // the length to 5.
  char buffer[8] = {};
  int length = 3;
  EXPECT_FALSE(row->Get(1, buffer, length));
  EXPECT_EQ(std::string(buffer, length), "ABC");
  length = sizeof buffer;
  EXPECT_FALSE(row->Get("V5", buffer, length));
  EXPECT_EQ(std::string(buffer, length), "ABCDE");
  length = -1;
  // A negative length and a null buffer are refused with the context Row::Get.
  EXPECT_EQ(ErrorOf([&] { row->Get(1, buffer, length); }), LogicText("Row::Get", "Length must be >= 0"));
  EXPECT_EQ(ErrorOf([&] { row->Get(1, nullptr, length); }), LogicText("Row::Get", "Null pointer detected"));
}

TEST_F(RowConversion, BooleansReadFromTextsAndNumbers) {
  struct Case {
    const char* literal;
    bool value;
  };
  // Text reads as true for the listed forms regardless of letter case ('y', 'Yes', 'T'). Any other
  // text, including '' and 'x', reads as false. CHAR(5) pads with spaces, and the padded text
  // gives the same result as VARCHAR.
  const Case texts[] = {{"'y'", true}, {"'Yes'", true}, {"'1'", true}, {"'true'", true}, {"'T'", true},
                        {"'N'", false}, {"'F'", false}, {"''", false}, {"'0'", false}, {"'x'", false}};
  for (const Case& c : texts) {
    SCOPED_TRACE(c.literal);
    ExecuteSql(m_db, m_tr, "DELETE FROM V");
    ExecuteSql(m_db, m_tr, std::string("INSERT INTO V (ID, V5, C5) VALUES (1, ") + c.literal + ", " + c.literal + ")");
    EXPECT_EQ(ReadAs<bool>("V5"), c.value);
    EXPECT_EQ(ReadAs<bool>("C5"), c.value);
  }
  // From numbers, zero is false and any other value, negative included, is true.
  const Case numbers[] = {{"0", false}, {"7", true}, {"-1", true}};
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.literal);
    ExecuteSql(m_db, m_tr, "DELETE FROM V");
    ExecuteSql(m_db, m_tr, std::string("INSERT INTO V (ID, SI, BI) VALUES (1, ") + c.literal + ", " + c.literal + ")");
    EXPECT_EQ(ReadAs<bool>("SI"), c.value);
    EXPECT_EQ(ReadAs<bool>("BI"), c.value);
  }
  // Setting true into SMALLINT stores 1.
  Store("SI", [](FBC::IStatement& st) { st.Set(1, true); });
  EXPECT_EQ(ReadAs<int16_t>("SI"), 1);
}

TEST_F(RowConversion, IntegerKindsAreRangeCheckedBothWays) {
  // A wider integer type is accepted when its value fits the column. For example, int32 -32768
  // goes into SMALLINT and the int64 INT32_MIN goes into INTEGER.
  Store("SI", [](FBC::IStatement& st) { st.Set(1, int32_t{-32768}); });
  EXPECT_EQ(ReadAs<int16_t>("SI"), -32768);
  Store("I", [](FBC::IStatement& st) { st.Set(1, int64_t{-2147483648LL}); });
  EXPECT_EQ(ReadAs<int32_t>("I"), std::numeric_limits<int32_t>::min());
  Store("BI", [](FBC::IStatement& st) { st.Set(1, int16_t{-5}); });
  EXPECT_EQ(ReadAs<int64_t>("BI"), -5);

  struct Case {
    const char* name;
    const char* column;
    Setter set;
  };
  const Case refused[] = {
      {"int32 40000 into SMALLINT", "SI", [](FBC::IStatement& st) { st.Set(1, int32_t{40000}); }},
      {"int64 32768 into SMALLINT", "SI", [](FBC::IStatement& st) { st.Set(1, int64_t{32768}); }},
      {"int64 2^31 into INTEGER", "I", [](FBC::IStatement& st) { st.Set(1, int64_t{2147483648LL}); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // Each case first stores 12 through int16. Reading 12 back proves the refused value did not
    // replace it.
    EXPECT_EQ(RefusedSet(c.column, [](FBC::IStatement& st) { st.Set(1, int16_t{12}); }, c.set), kOutOfRangeOnSet);
    EXPECT_EQ(ReadAs<int64_t>(c.column), 12);
  }

  ExecuteSql(m_db, m_tr, "DELETE FROM V");
  // 40000 fits INTEGER but not int16_t, and 3000000000 fits BIGINT but not int32_t. A refused Get
  // leaves the target at its old value of 7.
  ExecuteSql(m_db, m_tr, "INSERT INTO V (ID, I, BI) VALUES (1, 40000, 3000000000)");
  FBC::Row row = Read("I");
  int16_t small = 7;
  EXPECT_EQ(ErrorOf([&] { row->Get(1, small); }), kOutOfRangeOnGet);
  EXPECT_EQ(small, 7);
  row = Read("BI");
  int32_t medium = 7;
  EXPECT_EQ(ErrorOf([&] { row->Get(1, medium); }), kOutOfRangeOnGet);
  EXPECT_EQ(medium, 7);
  int64_t large = 0;
  EXPECT_FALSE(row->Get(1, large));
  EXPECT_EQ(large, 3000000000LL);
}

TEST_F(RowConversion, FloatingValuesAreScaledAndHalvesRoundUpwards) {
  struct Case {
    const char* name;
    const char* column;
    Setter set;
    int64_t stored;
    const char* engineText;
  };
  // A double is multiplied by 10^scale and rounded, with exact halves going up toward positive
  // infinity. So 12.375 becomes 1237.5 and then 1238; 0.125 becomes 12.5 and then 13; -0.125
  // becomes -12.5 and then -12; and -2.5 becomes -2. Integers are stored unscaled, so 150 at scale
  // 2 reads back as 1.50.
  const Case cases[] = {
      {"12.375 at two places", "I2", [](FBC::IStatement& st) { st.Set(1, 12.375); }, 1238, "12.38"},
      {"0.125 at two places", "I2", [](FBC::IStatement& st) { st.Set(1, 0.125); }, 13, "0.13"},
      {"-0.125 at two places", "I2", [](FBC::IStatement& st) { st.Set(1, -0.125); }, -12, "-0.12"},
      {"1.5 at none", "SI", [](FBC::IStatement& st) { st.Set(1, 1.5); }, 2, "2"},
      {"-1.5 at none", "SI", [](FBC::IStatement& st) { st.Set(1, -1.5); }, -1, "-1"},
      {"-2.5 at none", "SI", [](FBC::IStatement& st) { st.Set(1, -2.5); }, -2, "-2"},
      {"float into BIGINT at two places", "B2", [](FBC::IStatement& st) { st.Set(1, 2.5f); }, 250, "2.50"},
      {"SMALLINT at two places", "S2", [](FBC::IStatement& st) { st.Set(1, 3.14159); }, 314, "3.14"},
      {"integers are not scaled", "I2", [](FBC::IStatement& st) { st.Set(1, int32_t{150}); }, 150, "1.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.column, c.set);
    EXPECT_EQ(ReadAs<int64_t>(c.column), c.stored);
    EXPECT_EQ(EngineText(c.column), c.engineText);
  }
  // Reading a scaled column as a floating type divides by 10^scale, so 1238 gives 12.38. Reading
  // it as an integer returns the raw 1238.
  Store("I2", [](FBC::IStatement& st) { st.Set(1, 12.375); });
  EXPECT_DOUBLE_EQ(ReadAs<double>("I2"), 12.38);
  EXPECT_FLOAT_EQ(ReadAs<float>("I2"), 12.38f);
  EXPECT_EQ(ReadAs<int32_t>("I2"), 1238);
}

TEST_F(RowConversion, FloatingValuesOutsideAnIntegerColumnAreRefused) {
  struct Case {
    const char* name;
    const char* column;
    double value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The range check comes after scaling and rounding. So 32767.5 rounds to 32768, above SMALLINT,
  // and 21474836.48 scaled by 100 is 2147483648, above INTEGER. NaN and both infinities are
  // refused as out of range.
  const Case cases[] = {
      {"rounds above SMALLINT", "SI", 32767.5},     {"below SMALLINT", "SI", -32768.6},
      {"above INTEGER", "I", 2147483648.0},         {"above INTEGER once scaled", "I2", 21474836.48},
      {"above BIGINT", "BI", 9.3e18},               {"below BIGINT", "BI", -9.3e18},
      {"NaN", "I", nan},                            {"infinity", "BI", infinity},
      {"minus infinity", "SI", -infinity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefusedSet(c.column, [](FBC::IStatement& st) { st.Set(1, int16_t{12}); },
                         [&](FBC::IStatement& st) { st.Set(1, c.value); }),
              kOutOfRangeOnSet);
    EXPECT_EQ(ReadAs<int64_t>(c.column), 12);
  }
  // 32767.4 rounds to 32767, which fits, and -9.2e18 lies inside BIGINT, so both are accepted.
  Store("SI", [](FBC::IStatement& st) { st.Set(1, 32767.4); });
  EXPECT_EQ(ReadAs<int16_t>("SI"), 32767);
  Store("BI", [](FBC::IStatement& st) { st.Set(1, -9.2e18); });
  EXPECT_EQ(ReadAs<int64_t>("BI"), -9200000000000000000LL);
}

TEST_F(RowConversion, UnconvertibleKindsAreWrongTypes) {
  struct Case {
    const char* name;
    const char* column;
    Setter set;
    std::string error;
  };
  // FLOAT and DOUBLE accept only their own C++ type, and numbers, text, dates and timestamps do
  // not cross. Each refusal names the column's SQL type and the program type. A byte buffer is
  // named int8_t.
  const Case sets[] = {
      {"double into FLOAT", "F", [](FBC::IStatement& st) { st.Set(1, 1.5); },
       WrongTypeText("RowImpl::SetValue", "FLOAT", "double")},
      {"float into DOUBLE", "D", [](FBC::IStatement& st) { st.Set(1, 1.5f); },
       WrongTypeText("RowImpl::SetValue", "DOUBLE", "float")},
      {"int32 into DOUBLE", "D", [](FBC::IStatement& st) { st.Set(1, int32_t{1}); },
       WrongTypeText("RowImpl::SetValue", "DOUBLE", "int32_t")},
      {"text into INTEGER", "I", [](FBC::IStatement& st) { st.Set(1, std::string("1")); },
       WrongTypeText("RowImpl::SetValue", "INTEGER", "std::string")},
      {"int32 into CHAR", "C5", [](FBC::IStatement& st) { st.Set(1, int32_t{1}); },
       WrongTypeText("RowImpl::SetValue", "CHAR", "int32_t")},
      {"date into TIMESTAMP", "TS", [](FBC::IStatement& st) { st.Set(1, FBC::Date()); },
       WrongTypeText("RowImpl::SetValue", "TIMESTAMP", "Date")},
      {"bytes into BLOB", "BL", [](FBC::IStatement& st) { st.Set(1, "x", 1); },
       WrongTypeText("RowImpl::SetValue", "BLOB", "int8_t")},
  };
  for (const Case& c : sets) {
    SCOPED_TRACE(c.name);
    FBC::Statement insert = NewStatement(std::string("INSERT INTO V (ID, ") + c.column + ") VALUES (1, ?)");
    EXPECT_EQ(ErrorOf([&] { c.set(*insert.get()); }), c.error);
  }

  // The same pairs are refused when reading, now with the context RowImpl::GetValue.
  ExecuteSql(m_db, m_tr, "INSERT INTO V (ID, F, D, I, TS) VALUES (1, 1, 2, 3, '2024-01-01')");
  double d = 0;
  float f = 0;
  std::string s;
  FBC::Date date;
  EXPECT_EQ(ErrorOf([&] { Read("F")->Get(1, d); }), WrongTypeText("RowImpl::GetValue", "FLOAT", "double"));
  EXPECT_EQ(ErrorOf([&] { Read("D")->Get(1, f); }), WrongTypeText("RowImpl::GetValue", "DOUBLE", "float"));
  EXPECT_EQ(ErrorOf([&] { Read("I")->Get(1, s); }), WrongTypeText("RowImpl::GetValue", "INTEGER", "std::string"));
  EXPECT_EQ(ErrorOf([&] { Read("TS")->Get(1, date); }), WrongTypeText("RowImpl::GetValue", "TIMESTAMP", "Date"));
  // INTEGER into Date is refused as well.
  EXPECT_THROW(Read("I")->Get(1, date), FBC::WrongType);

  Store("F", [](FBC::IStatement& st) { st.Set(1, 1.5f); });
  EXPECT_EQ(ReadAs<float>("F"), 1.5f);
  Store("D", [](FBC::IStatement& st) { st.Set(1, 2.25); });
  EXPECT_EQ(ReadAs<double>("D"), 2.25);
}

TEST_F(RowConversion, DatesAndTimesRoundTrip) {
  // The timestamp fraction is kept to four places, so 1234 appears as ".1234" in the engine's
  // text.
  const FBC::Timestamp timestamp(2024, 2, 29, 13, 45, 30, 1234);
  Store("TS", [&](FBC::IStatement& st) { st.Set(1, timestamp); });
  EXPECT_EQ(ReadAs<FBC::Timestamp>("TS"), timestamp);
  EXPECT_EQ(EngineText("TS"), "2024-02-29 13:45:30.1234");

  FBC::Date date;
  date.SetDate(1899, 12, 30);
  Store("DT", [&](FBC::IStatement& st) { st.Set(1, date); });
  // Dates are compared by DayNumber and times by TimeValue, both on the binding's side and in the
  // engine's text.
  EXPECT_EQ(ReadAs<FBC::Date>("DT").DayNumber(), date.DayNumber());
  EXPECT_EQ(EngineText("DT"), "1899-12-30");

  FBC::Time time;
  time.SetTime(23, 59, 59, 9999);
  Store("TM", [&](FBC::IStatement& st) { st.Set(1, time); });
  EXPECT_EQ(ReadAs<FBC::Time>("TM").TimeValue(), time.TimeValue());
  EXPECT_EQ(EngineText("TM"), "23:59:59.9999");
}

TEST_F(RowConversion, TextsGoThroughBlobColumns) {
  // The 70000-byte text has a NUL at byte 5 and 0xFF as its last byte. Reading it back and
  // OCTET_LENGTH both show that the blob keeps every byte, without cutting at the NUL.
  // SCOPED_TRACE shows the size instead of the text.
  std::string big(70000, 'b');
  big[5] = '\0';
  big[69999] = '\xFF';
  const std::string texts[] = {"м'ясо", big, ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    Store("BL", [&](FBC::IStatement& st) { st.Set(1, text); });
    FBC::Row row = Read("BL");
    EXPECT_FALSE(row->IsNull(1));
    std::string back = "old";
    EXPECT_FALSE(row->Get("BL", back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(QueryText("SELECT CAST(OCTET_LENGTH(BL) AS VARCHAR(9)) FROM V"), std::to_string(text.size()));
  }
}

TEST_F(RowConversion, BlobObjectsExchangeTheirIdWithTheColumn) {
  // Setting a Blob object stores its id in the column. Reading fills another Blob on the same
  // database and transaction, from which Load gets the saved bytes.
  FBC::Blob written = FBC::BlobFactory(m_db, m_tr);
  written->Save("segments");
  Store("BL", [&](FBC::IStatement& st) { st.Set(1, written); });

  FBC::Blob read = FBC::BlobFactory(m_db, m_tr);
  EXPECT_FALSE(Read("BL")->Get(1, read));
  std::string text;
  read->Load(text);
  EXPECT_EQ(text, "segments");

  // A blob made in another transaction is refused. A default-constructed Blob is unbound, and it
  // is refused both as a value to set and as a target to read into.
  FBC::Transaction other = FBC::TransactionFactory(m_db, 0, 1, 1, 0);
  other->Start();
  FBC::Blob foreign = FBC::BlobFactory(m_db, other);
  foreign->Save("x");
  FBC::Statement insert = NewStatement("INSERT INTO V (ID, BL) VALUES (2, ?)");
  EXPECT_EQ(ErrorOf([&] { insert->Set(1, foreign); }),
            LogicText("Row::Set[Blob]", "IBlob and Row attached to different transactions"));
  EXPECT_EQ(ErrorOf([&] { insert->Set(1, FBC::Blob()); }), LogicText("Row::Set[Blob]", "Can't set an unbound Blob."));
  FBC::Blob unbound;
  EXPECT_EQ(ErrorOf([&] { Read("BL")->Get(1, unbound); }), LogicText("Row::Get", "Can't read into an unbound Blob."));
}

TEST_F(RowConversion, NullIsSetReadAndRefusedWhereTheColumnCannotHoldIt) {
  // For NULL, Get returns true and leaves the targets untouched (42 and "kept"). The TXT column is
  // NULL too, because CAST keeps NULL.
  Store("I", [](FBC::IStatement& st) { st.SetNull(1); });
  FBC::Row row = Read("I");
  EXPECT_TRUE(row->IsNull(1));
  EXPECT_TRUE(row->IsNull("TXT"));
  int32_t number = 42;
  std::string text = "kept";
  EXPECT_TRUE(row->Get(1, number));
  EXPECT_TRUE(row->Get("TXT", text));
  EXPECT_EQ(number, 42);
  EXPECT_EQ(text, "kept");

  // A later set clears the NULL state.
  row->Set(1, int32_t{5});
  // Setting a value on the fetched row clears its NULL state and marks the column as updated.
  EXPECT_FALSE(row->IsNull(1));
  EXPECT_TRUE(row->ColumnUpdated(1));

  FBC::Row ids = Read("ID");
  EXPECT_FALSE(ids->IsNull(1));
  // ID is NOT NULL, so SetNull is refused. The row has only ID and TXT, so index 3 is out of
  // range, and so is index 0, since indices start at 1.
  EXPECT_EQ(ErrorOf([&] { ids->SetNull(1); }), LogicText("Row::SetNull", "This column can't be null."));
  EXPECT_EQ(ErrorOf([&] { ids->SetNull(3); }), LogicText("Row::SetNull", "Variable index out of range."));
  EXPECT_EQ(ErrorOf([&] { ids->Get(0, number); }), LogicText("RowImpl::GetValue", "Variable index out of range."));
  EXPECT_EQ(ErrorOf([&] { ids->Set(3, number); }), LogicText("RowImpl::SetValue", "Variable index out of range."));
}

TEST_F(RowConversion, ColumnsAreFoundByNameBeforeAlias) {
  ExecuteSql(m_db, m_tr, "INSERT INTO V (ID, C5, I3) VALUES (7, 'abc', 1.5)");
  // Lookup ignores case. A real column name wins over an alias: "c5" finds column 2, whose source
  // is C5, and not column 1, which is aliased C5. "Id" still finds column 1 by its source name.
  // The quoted lowercase alias is found as "LOWER".
  FBC::Statement st = NewStatement("SELECT ID AS C5, C5 AS LABEL, I3, V5 AS \"lower\" FROM V");
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->ColumnNum("c5"), 2);
  EXPECT_EQ(st->ColumnNum("label"), 2);
  EXPECT_EQ(st->ColumnNum("Id"), 1);
  EXPECT_EQ(st->ColumnNum("LOWER"), 4);
  // An empty name and an unknown name fail with different messages.
  EXPECT_EQ(ErrorOf([&] { st->ColumnNum(""); }), LogicText("Row::ColumnNum", "Column name <empty> not found."));
  EXPECT_EQ(ErrorOf([&] { st->ColumnNum("ID2"); }), LogicText("Row::ColumnNum", "Could not find matching column."));

  std::string label;
  EXPECT_FALSE(st->Get("Label", label));
  EXPECT_EQ(label, "abc  ");
  int32_t id = 0;
  EXPECT_FALSE(st->Get("id", id));
  EXPECT_EQ(id, 7);

  // ColumnName gives the source column and ColumnAlias gives the alias. NUMERIC(9,3) is reported
  // as Integer with scale 3, and CHAR(5) as String of size 5.
  EXPECT_EQ(st->ColumnName(2), "C5");
  EXPECT_EQ(st->ColumnAlias(2), "LABEL");
  EXPECT_EQ(st->ColumnTable(2), "V");
  EXPECT_EQ(st->ColumnType(3), FBC::SqlDataType::Integer);
  EXPECT_EQ(st->ColumnScale(3), 3);
  EXPECT_EQ(st->ColumnScale(1), 0);
  EXPECT_EQ(st->ColumnSize(2), 5);
  EXPECT_EQ(st->ColumnType(2), FBC::SqlDataType::String);
}

TEST_F(RowConversion, FetchedRowsAreCopiesThatKeepTheirValues) {
  ExecuteSql(m_db, m_tr, "INSERT INTO V (ID, V5) VALUES (1, 'one')");
  ExecuteSql(m_db, m_tr, "INSERT INTO V (ID, V5) VALUES (2, 'two')");
  FBC::Statement st = NewStatement("SELECT ID, V5 FROM V ORDER BY ID");
  st->Execute();
  FBC::Row first;
  FBC::Row second;
  // The rows are fetched into Row objects, and the statement is then released. Each row still
  // holds its own values.
  ASSERT_TRUE(st->Fetch(first));
  ASSERT_TRUE(st->Fetch(second));
  st.clear();

  std::string text;
  first->Get("V5", text);
  EXPECT_EQ(text, "one");
  second->Get("V5", text);
  EXPECT_EQ(text, "two");

  // Copy is independent of its source. Setting a value on first changes neither the copy's value
  // nor its updated flag, while the copy keeps the same database and transaction.
  FBC::Row copy = first->Copy();
  first->Set(2, std::string("new"));
  EXPECT_TRUE(first->AnyUpdated());
  EXPECT_FALSE(copy->AnyUpdated());
  copy->Get(2, text);
  EXPECT_EQ(text, "one");
  EXPECT_EQ(copy->DatabasePtr().get(), m_db.get());
  EXPECT_EQ(copy->TransactionPtr().get(), m_tr.get());
}

TEST_F(RowConversion, DatabaseKeyFindsItsRow) {
  ExecuteSql(m_db, m_tr, "INSERT INTO V (ID) VALUES (1)");
  ExecuteSql(m_db, m_tr, "INSERT INTO V (ID) VALUES (2)");
  // A DB key read from one statement, passed as a parameter, selects exactly the row it came from.
  // The second Fetch finds no more rows.
  FBC::Statement keys = NewStatement("SELECT RDB$DB_KEY FROM V WHERE ID = 2");
  keys->Execute();
  ASSERT_TRUE(keys->Fetch());
  FBC::DBKey key;
  EXPECT_FALSE(keys->Get(1, key));

  FBC::Statement byKey = NewStatement("SELECT ID FROM V WHERE RDB$DB_KEY = ?");
  byKey->Set(1, key);
  byKey->Execute();
  ASSERT_TRUE(byKey->Fetch());
  int32_t id = 0;
  byKey->Get(1, &id);
  EXPECT_EQ(id, 2);
  EXPECT_FALSE(byKey->Fetch());
}

TEST(RowDialect1, DatesAreTimestampsAndScaledDoublesRound) {
  TemporaryDatabase folder;
  FBC::Database db = FBC::DatabaseFactory("", (folder.Folder() / "dialect1.fdb").string(), "SYSDBA", "pondlarix", "",
                                          "WIN1251", "");
  // The database is created with dialect 1, and the assert confirms this before the test relies on
  // it.
  db->Create(1);
  db->Connect();
  ASSERT_EQ(db->GetDialect(), 1);
  FBC::Transaction ddl = FBC::TransactionFactory(db, 0, 0, 0, 0);
  ddl->Start();
  // The table is created and committed in its own transaction before the data transaction starts.
  FBC::StatementFactory(db, ddl)->ExecuteImmediate("CREATE TABLE V (DT DATE, N NUMERIC(15,2))");
  ddl->Commit();

  FBC::Transaction tr = FBC::TransactionFactory(db, 0, 1, 1, 0);
  tr->Start();
  FBC::Statement insert = FBC::StatementFactory(db, tr, "INSERT INTO V (DT, N) VALUES (?, ?)");
  // In dialect 1, a DATE parameter is described as Timestamp, and NUMERIC(15,2) is described as
  // Double with scale 2. A Time value needs dialect 3 and is refused.
  EXPECT_EQ(insert->ParameterType(1), FBC::SqlDataType::Timestamp);
  EXPECT_EQ(insert->ParameterType(2), FBC::SqlDataType::Double);
  EXPECT_EQ(insert->ParameterScale(2), 2);
  EXPECT_EQ(ErrorOf([&] { insert->Set(1, FBC::Time()); }),
            LogicText("Row::Set[Time]", "Requires use of a dialect 3 database."));
  FBC::Date date;
  date.SetDate(2024, 3, 1);
  insert->Set(1, date);
  // The value is rounded to the column's two places. So 1.23456 reads back as 1.23, and N * 1000
  // gives 1230.0, which shows the stored value itself was rounded.
  insert->Set(2, 1.23456);
  insert->Execute();

  FBC::Statement select = FBC::StatementFactory(db, tr, "SELECT DT, N, N * 1000 FROM V");
  select->Execute();
  ASSERT_TRUE(select->Fetch());
  FBC::Timestamp timestamp;
  // The dialect-1 date reads as a timestamp at midnight, or as a Date on the same day.
  EXPECT_FALSE(select->Get(1, timestamp));
  EXPECT_EQ(timestamp, FBC::Timestamp(2024, 3, 1, 0, 0, 0, 0));
  FBC::Date day;
  EXPECT_FALSE(select->Get("DT", day));
  EXPECT_EQ(day.DayNumber(), date.DayNumber());
  double n = 0;
  EXPECT_FALSE(select->Get(2, n));
  EXPECT_DOUBLE_EQ(n, 1.23);
  double stored = 0;
  EXPECT_FALSE(select->Get(3, stored));
  EXPECT_DOUBLE_EQ(stored, 1230.0);
  tr->Commit();
}

}  // namespace
