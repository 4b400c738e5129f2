// Preparing, executing and fetching one engine statement; typed access goes to its rows.
#include "dbclient/StatementImpl_p.h"

#include "dbclient/DatabaseImpl_p.h"
#include "dbclient/FBCIBlob.h"
#include "dbclient/GDS_p.h"
#include "dbclient/RB_p.h"
#include "dbclient/SQLExceptionImpl_p.h"
#include "dbclient/StatusVector_p.h"
#include "dbclient/TransactionImpl_p.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <cstring>
#include <limits>
#include <utility>

namespace fbc_internals {

namespace {

// Passed as the descriptor version to every describe, execute and fetch call in this file, so all
// of them read the rows' descriptors the same way.
constexpr unsigned short kDescriptorVersion = SQLDA_VERSION1;
// These messages are shared by several checks below.
constexpr const char* kNotPrepared = "No statement has been prepared.";
constexpr const char* kRowNotInitialized = "The row is not initialized.";
constexpr const char* kNoParameters = "The statement uses no parameters.";

// Maps the engine's statement-type code from an info answer to FBC::StatementType. Any code
// without a case becomes Unsupported, which PrepareAllocated rejects.
FBC::StatementType TypeOfEngineCode(int64_t code) {
  switch (code) {
    case isc_info_sql_stmt_select:
      return FBC::StatementType::Select;
    case isc_info_sql_stmt_insert:
      return FBC::StatementType::Insert;
    case isc_info_sql_stmt_update:
      return FBC::StatementType::Update;
    case isc_info_sql_stmt_delete:
      return FBC::StatementType::Delete;
    case isc_info_sql_stmt_ddl:
      return FBC::StatementType::Ddl;
    case isc_info_sql_stmt_exec_procedure:
      return FBC::StatementType::ExecProcedure;
    case isc_info_sql_stmt_select_for_upd:
      return FBC::StatementType::SelectForUpdate;
    case isc_info_sql_stmt_set_generator:
      return FBC::StatementType::SetGenerator;
    case isc_info_sql_stmt_savepoint:
      return FBC::StatementType::Savepoint;
    default:
      return FBC::StatementType::Unsupported;
  }
}

// The text's length up to its first NUL, as the engine takes it: 0 (read up to the NUL) when it does not fit.
unsigned short EngineLength(const std::string& sql) {
  // strlen stops at the first NUL, so text after an embedded NUL is never sent. For example, a
  // 70000-byte text exceeds 65535 and yields 0.
  const size_t bytes = std::strlen(sql.c_str());
  return bytes <= std::numeric_limits<unsigned short>::max() ? static_cast<unsigned short>(bytes) : 0;
}

}  // namespace

// Links the database and, when given, the transaction, then prepares `sql` only when it is
// non-empty; an empty text leaves an unprepared statement. On any failure the partial links are
// undone here, because a destructor does not run for a constructor that throws.
StatementImpl::StatementImpl(DatabaseImpl* database, TransactionImpl* transaction, const std::string& sql) {
  try {
    AttachDatabase(database);
    if (transaction != nullptr) {
      AttachTransaction(transaction);
    }
    if (!sql.empty()) {
      Prepare(sql);
    }
  } catch (...) {
    // EndUse comes before DetachOwners because Close runs its engine call through RunWatched with
    // m_linkedDatabase, which DetachOwners clears.
    EndUse();
    DetachOwners();
    throw;
  }
}

// This follows the same order as the constructor's cleanup. EndUse swallows Close errors and
// DetachOwners swallows detach errors, so nothing escapes the destructor.
StatementImpl::~StatementImpl() {
  EndUse();
  DetachOwners();
}

// Close resets the rows and flags before its engine call and zeroes m_handle even when the free
// fails, so after EndUse the statement is always unprepared.
void StatementImpl::EndUse() {
  try {
    Close();
  } catch (...) {
    // The handle is forgotten either way; the engine frees it with the attachment.
  }
}

void StatementImpl::DetachOwners() {
  // std::exchange clears each link before calling out, so the pointer is null even when the detach
  // throws, and a repeated call does nothing. The transaction is left first, then the database.
  if (TransactionImpl* transaction = std::exchange(m_linkedTransaction, nullptr)) {
    try {
      transaction->DetachStatement(this);
    } catch (...) {
      // Only a null statement is refused; the database is still left below.
    }
  }
  if (DatabaseImpl* database = std::exchange(m_linkedDatabase, nullptr)) {
    try {
      database->DetachStatement(this);
    } catch (...) {
      // As above.
    }
  }
}

// Moves the statement from its previous database to the new one, keeping both sides of the link:
// this pointer and the database's registration. Attaching the same database again detaches and
// then re-attaches it.
void StatementImpl::AttachDatabase(DatabaseImpl* database) {
  if (database == nullptr) {
    throw LogicExceptionImpl("Statement::AttachDatabase", "Can't attach a 0 IDatabase object.");
  }
  // The old database is told first, so the statement is registered with at most one database at a
  // time.
  if (m_linkedDatabase != nullptr) {
    m_linkedDatabase->DetachStatement(this);
  }
  m_linkedDatabase = database;
  database->AttachStatement(this);
}

// This works like AttachDatabase, for the transaction link.
void StatementImpl::AttachTransaction(TransactionImpl* transaction) {
  if (transaction == nullptr) {
    throw LogicExceptionImpl("Statement::AttachTransaction", "Can't attach a 0 ITransaction object.");
  }
  if (m_linkedTransaction != nullptr) {
    m_linkedTransaction->DetachStatement(this);
  }
  m_linkedTransaction = transaction;
  transaction->AttachStatement(this);
}

// ---- preparing

void StatementImpl::RequireReady(const char* context, const std::string& sql) const {
  // The checks run in this order: database attached, database connected (nonzero engine handle),
  // transaction attached, transaction started, text non-empty. The first that fails throws, naming
  // `context`.
  if (m_linkedDatabase == nullptr) {
    throw LogicExceptionImpl(context, "An IDatabase must be attached.");
  }
  if (m_linkedDatabase->EngineHandle() == 0) {
    throw LogicExceptionImpl(context, "IDatabase must be connected.");
  }
  if (m_linkedTransaction == nullptr) {
    throw LogicExceptionImpl(context, "An ITransaction must be attached.");
  }
  if (m_linkedTransaction->EngineHandle() == 0) {
    throw LogicExceptionImpl(context, "ITransaction must be started.");
  }
  if (sql.empty()) {
    throw LogicExceptionImpl(context, "SQL statement can't be 0.");
  }
}

// Drops any previous engine statement and rows via Close, allocates a new engine handle, then
// describes it in PrepareAllocated. An allocation failure zeroes the handle. A later failure frees
// the new handle through EndUse. Either way the statement is left unprepared.
void StatementImpl::Prepare(const std::string& sql) {
  static constexpr const char* kContext = "Statement::Prepare";
  RequireReady(kContext, sql);
  // m_sql is set before Close, which leaves it untouched, so PrepareAllocated and later error
  // texts read the new statement even when preparing fails.
  m_sql = sql;
  Close();

  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_allocate_statement(status.Words(), &m_linkedDatabase->EngineHandle(), &m_handle);
  });
  if (status.HasError()) {
    // Zeroing marks the statement as unprepared for RequirePrepared and makes Close skip the
    // engine free.
    m_handle = 0;
    throw SQLExceptionImpl(status, kContext, "isc_dsql_allocate_statement failed");
  }
  try {
    PrepareAllocated();
  } catch (...) {
    // EndUse swallows any error from freeing, so the rethrown exception is the prepare failure
    // itself.
    EndUse();
    throw;
  }
}

void StatementImpl::PrepareAllocated() {
  static constexpr const char* kContext = "Statement::Prepare";
  // The rows are sized from the text (every comma and question mark counts, quoted or not), so the prepare
  // call usually describes all result columns at once; a describe call follows only when that was too few.
  int commas = 0;
  int questionMarks = 0;
  for (const char* c = m_sql.c_str(); *c != '\0'; ++c) {
    commas += *c == ',' ? 1 : 0;
    questionMarks += *c == '?' ? 1 : 0;
  }
  const int dialect = m_linkedDatabase->GetDialect();
  // For example, "SELECT a, b FROM t WHERE c = ? AND d = ?" has 1 comma and 2 question marks. That
  // gives 2 output slots here and 2 parameter slots below.
  m_outputRow = std::make_unique<RowImpl>(commas + 1, dialect, m_linkedDatabase, m_linkedTransaction);

  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    // The prepare fills m_outputRow's descriptor. Its sqld then holds the real column count, even
    // when that exceeds the slots given.
    GDS::Call().isc_dsql_prepare(status.Words(), &m_linkedTransaction->EngineHandle(), &m_handle,
                                 EngineLength(m_sql), m_sql.c_str(), static_cast<unsigned short>(dialect),
                                 m_outputRow->Descriptor());
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, ("Statement::Prepare( " + m_sql + " )").c_str(), "isc_dsql_prepare failed");
  }
  // An Unknown or Unsupported type throws; Prepare catches that and frees the just-allocated
  // handle.
  ReadStatementType();
  if (m_type == FBC::StatementType::Unknown || m_type == FBC::StatementType::Unsupported) {
    throw LogicExceptionImpl(kContext, "Unknown or unsupported statement type");
  }

  // sqld 0 means the statement has no result columns, so the row is dropped and later column
  // access throws kRowNotInitialized. For example, SELECT * on a five-column table has no commas
  // and gets 1 slot. The engine then reports sqld 5, so the row grows to 5 and is described again.
  if (m_outputRow->Descriptor()->sqld == 0) {
    m_outputRow.reset();
  } else if (m_outputRow->Descriptor()->sqld > m_outputRow->Slots()) {
    m_outputRow->SetColumnCount(m_outputRow->Descriptor()->sqld);
    Describe(false, *m_outputRow, "isc_dsql_describe failed");
  }
  // Parameters are described only when the text contains a '?'. A '?' inside a quoted literal
  // still counts, so the bind describe may report 0 and the row is dropped.
  if (questionMarks > 0) {
    m_inputRow = std::make_unique<RowImpl>(questionMarks, dialect, m_linkedDatabase, m_linkedTransaction);
    Describe(true, *m_inputRow, "isc_dsql_describe_bind failed");
    if (m_inputRow->Descriptor()->sqld == 0) {
      m_inputRow.reset();
    } else if (m_inputRow->Descriptor()->sqld > m_inputRow->Slots()) {
      m_inputRow->SetColumnCount(m_inputRow->Descriptor()->sqld);
      // The second bind describe fills the slots added by SetColumnCount, as on the output side.
      Describe(true, *m_inputRow, "isc_dsql_describe_bind failed");
    }
  }
  if (m_inputRow) {
    // Every parameter accepts NULL, whatever the column it is compared with or stored in.
    m_inputRow->MakeNullable();
    // Variables are allocated last, after every describe and the nullable change, so they follow
    // the final descriptors.
    m_inputRow->AllocVariables();
  }
  if (m_outputRow) {
    m_outputRow->AllocVariables();
  }
}

// `bind` chooses between describing the parameters and describing the result columns. The failure
// text goes in as a "%s" argument, so a '%' in it is not read as a format.
void StatementImpl::Describe(bool bind, RowImpl& row, const char* failure) {
  StatusVector status;
  if (bind) {
    DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
      GDS::Call().isc_dsql_describe_bind(status.Words(), &m_handle, kDescriptorVersion, row.Descriptor());
    });
  } else {
    DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
      GDS::Call().isc_dsql_describe(status.Words(), &m_handle, kDescriptorVersion, row.Descriptor());
    });
  }
  if (status.HasError()) {
    throw SQLExceptionImpl(status, "Statement::Prepare", "%s", failure);
  }
}

// Sends a one-item info request into a 16-byte answer. When the answer does not start with the
// requested item, the type becomes Unknown, which PrepareAllocated rejects.
void StatementImpl::ReadStatementType() {
  static constexpr const char* kContext = "Statement::Prepare";
  StatusVector status;
  const char item = isc_info_sql_stmt_type;
  RB reply(16);
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_sql_info(status.Words(), &m_handle, 1, &item, reply.Size(), reply.Buffer());
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, kContext, "isc_dsql_sql_info failed");
  }
  m_type = reply.Buffer()[0] == isc_info_sql_stmt_type ? TypeOfEngineCode(reply.GetValue(isc_info_sql_stmt_type))
                                                        : FBC::StatementType::Unknown;
}

// ---- executing

void StatementImpl::RequirePrepared(const char* context) const {
  // A nonzero engine handle is the only mark of a prepared statement here.
  if (m_handle == 0) {
    throw LogicExceptionImpl(context, kNotPrepared);
  }
}

// A non-empty `sql` prepares again, which replaces the input row and so discards every parameter
// set before. An empty text runs the current statement, but only once every parameter has been
// set.
void StatementImpl::RequireExecutable(const char* context, const std::string& sql) {
  if (!sql.empty()) {
    Prepare(sql);
  }
  RequirePrepared(context);
  if (m_inputRow && m_inputRow->HasUnsetColumns()) {
    throw LogicExceptionImpl(context, "All parameters must be specified.");
  }
}

void StatementImpl::Execute() { Execute(std::string()); }

// A Select goes through isc_dsql_execute, which opens a cursor that Fetch reads. Every other type
// goes through execute2 with the output descriptor, so a single output row arrives with the
// execution. CursorFree first closes a cursor left open by an earlier run.
void StatementImpl::Execute(const std::string& sql) {
  RequireExecutable("Statement::Execute", sql);
  CursorFree();
  StatusVector status;
  // A statement without parameters or result columns passes a null descriptor.
  XSQLDA* in = m_inputRow ? m_inputRow->Descriptor() : nullptr;
  XSQLDA* out = m_outputRow ? m_outputRow->Descriptor() : nullptr;
  const std::string failureContext = "Statement::Execute( " + m_sql + " )";
  if (m_type == FBC::StatementType::Select) {
    DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
      GDS::Call().isc_dsql_execute(status.Words(), &m_linkedTransaction->EngineHandle(), &m_handle,
                                   kDescriptorVersion, in);
    });
    if (status.HasError()) {
      throw SQLExceptionImpl(status, failureContext.c_str(), "isc_dsql_execute failed");
    }
    // The result-set and cursor flags are set only when there is an output row to fetch into;
    // otherwise Fetch throws.
    if (m_outputRow) {
      m_resultSet = true;
      m_cursor = true;
    }
    return;
  }
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_execute2(status.Words(), &m_linkedTransaction->EngineHandle(), &m_handle,
                                  kDescriptorVersion, in, out);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, failureContext.c_str(), "isc_dsql_execute2 failed");
  }
  if (m_type == FBC::StatementType::ExecProcedure && m_outputRow) {
    // The engine delivers a procedure's output values with the execution; they are the one row of its
    // result set.
    m_resultSet = true;
    // m_pendingRow makes the next Fetch report this row without calling the engine; the Fetch
    // after it reports the end.
    m_pendingRow = true;
  }
}

void StatementImpl::CursorExecute(const std::string& cursor) { CursorExecute(cursor, std::string()); }

// Runs only for a SELECT FOR UPDATE that returns rows. It opens the cursor with isc_dsql_execute
// and then names it. The name must be non-empty, and the checks run in order: prepare, prepared,
// type, output row, parameters set.
void StatementImpl::CursorExecute(const std::string& cursor, const std::string& sql) {
  static constexpr const char* kContext = "Statement::CursorExecute";
  if (cursor.empty()) {
    throw LogicExceptionImpl(kContext, "Cursor name can't be 0.");
  }
  if (!sql.empty()) {
    Prepare(sql);
  }
  RequirePrepared(kContext);
  if (m_type != FBC::StatementType::SelectForUpdate) {
    throw LogicExceptionImpl(kContext, "Statement must be a SELECT FOR UPDATE.");
  }
  if (!m_outputRow) {
    throw LogicExceptionImpl(kContext, "Statement would return no rows.");
  }
  // The empty text makes this only check that every parameter is set, since any preparing was done
  // above.
  RequireExecutable(kContext, std::string());
  CursorFree();

  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_execute(status.Words(), &m_linkedTransaction->EngineHandle(), &m_handle,
                                 kDescriptorVersion, m_inputRow ? m_inputRow->Descriptor() : nullptr);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, ("Statement::CursorExecute( " + m_sql + " )").c_str(),
                           "isc_dsql_execute failed");
  }
  // The cursor is open from here on, named or not, so a failure below still gets it closed.
  m_cursor = true;
  // Reset clears the status before its reuse, so HasError reflects only the naming call.
  status.Reset();
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_set_cursor_name(status.Words(), &m_handle, cursor.c_str(), 0);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, kContext, "isc_dsql_set_cursor_name failed");
  }
  // The result set is marked only after naming succeeds. If naming fails, the cursor is still
  // closed by the next CursorFree, but Fetch throws.
  m_resultSet = true;
}

// Runs the text once without keeping an engine statement. Close first discards any prepared
// statement and its rows, so the object is unprepared afterwards. Length 0 makes the engine read
// up to the NUL, and no parameter descriptor is passed.
void StatementImpl::ExecuteImmediate(const std::string& sql) {
  RequireReady("Statement::ExecuteImmediate", sql);
  Close();
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_execute_immediate(status.Words(), &m_linkedDatabase->EngineHandle(),
                                           &m_linkedTransaction->EngineHandle(), 0, sql.c_str(),
                                           static_cast<unsigned short>(m_linkedDatabase->GetDialect()), nullptr);
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, ("Statement::ExecuteImmediate( " + sql + " )").c_str(),
                           "isc_dsql_execute_immediate failed");
  }
}

// ---- fetching

bool StatementImpl::Fetch() {
  // Fetches into the statement's own output row, which the Get, IsNull and Column methods then
  // read.
  static constexpr const char* kContext = "Statement::Fetch";
  if (!m_resultSet) {
    throw LogicExceptionImpl(kContext, "No statement has been executed or no result set available.");
  }
  return FetchInto(kContext, *m_outputRow);
}

// Fetches into a copy of the output row that the caller's `row` owns; the statement's own row is
// left as it was. The copy is handed to `row` before fetching, so `row.clear()` frees it on the
// end of rows or on an error.
bool StatementImpl::Fetch(FBC::Row& row) {
  static constexpr const char* kContext = "Statement::Fetch(row)";
  if (!m_resultSet) {
    throw LogicExceptionImpl(kContext, "No statement has been executed or no result set available.");
  }
  auto copy = std::make_unique<RowImpl>(*m_outputRow);
  RowImpl& target = *copy;
  row = FBC::Row(copy.release());
  try {
    if (FetchInto(kContext, target)) {
      return true;
    }
  } catch (...) {
    row.clear();
    throw;
  }
  row.clear();
  return false;
}

// Handles three cases. A pending procedure row reports true once. A procedure with nothing pending
// ends its result set. Any other statement fetches from the engine.
bool StatementImpl::FetchInto(const char* context, RowImpl& row) {
  if (m_pendingRow) {
    // A procedure's single row is already in the output row, and so in a copy of it.
    m_pendingRow = false;
    return true;
  }
  if (m_type == FBC::StatementType::ExecProcedure) {
    m_resultSet = false;
    return false;
  }
  StatusVector status;
  ISC_STATUS result = 0;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    result = GDS::Call().isc_dsql_fetch(status.Words(), &m_handle, kDescriptorVersion, row.Descriptor());
  });
  // A result of 100 from isc_dsql_fetch means no more rows. m_cursor is set so that CursorFree
  // always issues the close here, whatever the flag was before.
  if (result == 100) {
    m_resultSet = false;
    m_cursor = true;
    CursorFree();
    return false;
  }
  if (status.HasError()) {
    // The text is taken before closing, while the status still reads as the engine left it.
    SQLExceptionImpl error(status, context, "isc_dsql_fetch failed.");
    // EndUse drops the whole prepared statement, not just the cursor, so it must be prepared again
    // before reuse.
    EndUse();
    throw error;
  }
  return true;
}

// std::exchange clears the flag first, so each opened cursor is closed at most once, even when the
// close throws. DSQL_close keeps the handle prepared for another Execute.
void StatementImpl::CursorFree() {
  if (!std::exchange(m_cursor, false) || m_handle == 0) {
    return;
  }
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_free_statement(status.Words(), &m_handle, DSQL_close);
  });
  // The engine closes a statement's cursor itself when its transaction ends; that leaves nothing to close.
  if (status.HasError() && status.EngineCode() != isc_dsql_cursor_close_err) {
    throw SQLExceptionImpl(status, "StatementImpl::CursorFree(DSQL_close)", "isc_dsql_free_statement failed.");
  }
}

// All state is reset before the engine call, so a failed free still leaves an unprepared
// statement. m_sql is kept. DSQL_drop releases the engine handle itself.
void StatementImpl::Close() {
  m_inputRow.reset();
  m_outputRow.reset();
  m_resultSet = false;
  m_cursor = false;
  m_pendingRow = false;
  m_type = FBC::StatementType::Unknown;
  if (m_handle == 0) {
    return;
  }
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_free_statement(status.Words(), &m_handle, DSQL_drop);
  });
  // The handle is forgotten even on failure, so a later Close or the destructor never retries the
  // drop.
  m_handle = 0;
  if (status.HasError()) {
    throw SQLExceptionImpl(status, "Statement::Close(DSQL_drop)", "isc_dsql_free_statement failed.");
  }
}

// ---- information

void StatementImpl::RequireInfoReady(const char* context) const {
  // The prepared check comes first, then the database link and its connection.
  RequirePrepared(context);
  if (m_linkedDatabase == nullptr) {
    throw LogicExceptionImpl(context, "A Database must be attached.");
  }
  if (m_linkedDatabase->EngineHandle() == 0) {
    throw LogicExceptionImpl(context, "Database must be connected.");
  }
}

// Sends a single-item info request for `item`; each caller reads its own value out of `reply`.
void StatementImpl::QueryInfo(const char* context, char item, RB& reply) {
  StatusVector status;
  DatabaseImpl::RunWatched(m_linkedDatabase, status, [&] {
    GDS::Call().isc_dsql_sql_info(status.Words(), &m_handle, 1, &item, reply.Size(), reply.Buffer());
  });
  if (status.HasError()) {
    throw SQLExceptionImpl(status, context, "isc_dsql_sql_info failed.");
  }
}

// Asks for the record counts, then reads the counter matching the statement type. For example, an
// Update reads isc_info_req_update_count. Any other type returns 0 without reading the answer,
// though the request is still sent.
int32_t StatementImpl::AffectedRows() {
  static constexpr const char* kContext = "Statement::AffectedRows";
  RequireInfoReady(kContext);
  RB reply(1024);
  QueryInfo(kContext, isc_info_sql_records, reply);
  uint8_t count = 0;
  switch (m_type) {
    case FBC::StatementType::Insert:
      count = isc_info_req_insert_count;
      break;
    case FBC::StatementType::Update:
      count = isc_info_req_update_count;
      break;
    case FBC::StatementType::Delete:
      count = isc_info_req_delete_count;
      break;
    case FBC::StatementType::Select:
      count = isc_info_req_select_count;
      break;
    default:
      return 0;
  }
  return static_cast<int32_t>(reply.GetValue(isc_info_sql_records, count));
}

std::string StatementImpl::Plan() {
  static constexpr const char* kContext = "Statement::Plan";
  RequireInfoReady(kContext);
  // A plan too long for the first answer is asked again with the largest buffer the call takes.
  RB reply(4096);
  QueryInfo(kContext, isc_info_sql_get_plan, reply);
  if (reply.Buffer()[0] == isc_info_truncated) {
    // The retry buffer is 32767 bytes, the largest short.
    reply = RB(std::numeric_limits<short>::max());
    QueryInfo(kContext, isc_info_sql_get_plan, reply);
  }
  std::string plan;
  // A leading newline in the answer is dropped, so "\nPLAN (T NATURAL)" comes back as "PLAN (T
  // NATURAL)".
  reply.GetString(isc_info_sql_get_plan, plan);
  if (!plan.empty() && plan.front() == '\n') {
    plan.erase(0, 1);
  }
  return plan;
}

// ---- parameters and columns

void StatementImpl::RequireParameters(const char* context, const char* message) const {
  // Requires a prepared statement that has an input row; `message` is passed as a "%s" argument.
  RequirePrepared(context);
  if (!m_inputRow) {
    throw LogicExceptionImpl(context, "%s", message);
  }
}

// Checks only the output row, not the handle. Close resets the rows, so this also throws after
// Close or a failed fetch.
void StatementImpl::RequireResults(const char* context, const char* message) const {
  if (!m_outputRow) {
    throw LogicExceptionImpl(context, "%s", message);
  }
}

// All Set overloads pass through here. `context` appears only in the no-parameters error; the
// value, and the length for raw bytes, go straight to the input row.
template <class... Args>
void StatementImpl::SetParameter(const char* context, int param, Args&&... args) {
  RequireParameters(context, "The statement does not take parameters.");
  m_inputRow->Set(param, std::forward<Args>(args)...);
}

// SetNull checks like SetParameter but calls the row's SetNull instead of Set.
void StatementImpl::SetNull(int param) {
  RequireParameters("Statement::SetNull", "The statement does not take parameters.");
  m_inputRow->SetNull(param);
}

// The blob is moved into the row rather than copied by this call.
void StatementImpl::Set(int param, FBC::Blob value) { SetParameter("Statement::Set[Blob]", param, std::move(value)); }
void StatementImpl::Set(int param, const FBC::DBKey& value) { SetParameter("Statement::Set[DBKey]", param, value); }
void StatementImpl::Set(int param, const FBC::Time& value) { SetParameter("Statement::Set[Time]", param, value); }
void StatementImpl::Set(int param, const FBC::Date& value) { SetParameter("Statement::Set[Date]", param, value); }
void StatementImpl::Set(int param, const FBC::Timestamp& value) {
  SetParameter("Statement::Set[Timestamp]", param, value);
}
void StatementImpl::Set(int param, double value) { SetParameter("Statement::Set[double]", param, value); }
void StatementImpl::Set(int param, float value) { SetParameter("Statement::Set[float]", param, value); }
void StatementImpl::Set(int param, int64_t value) { SetParameter("Statement::Set[int64_t]", param, value); }
void StatementImpl::Set(int param, int32_t value) { SetParameter("Statement::Set[int32_t]", param, value); }
void StatementImpl::Set(int param, int16_t value) { SetParameter("Statement::Set[int16_t]", param, value); }
void StatementImpl::Set(int param, const std::string& value) { SetParameter("Statement::Set[string]", param, value); }
void StatementImpl::Set(int param, const char* value) { SetParameter("Statement::Set[char*]", param, value); }
// The raw-byte overload forwards the buffer together with its length.
void StatementImpl::Set(int param, const void* value, int length) {
  SetParameter("Statement::Set[void*]", param, value, length);
}
void StatementImpl::Set(int param, bool value) { SetParameter("Statement::Set[bool]", param, value); }

// Column is either a 1-based-or-otherwise int position or a name, as RowImpl::Get takes it. The
// result is whatever the row's Get returns.
template <class Column, class... Out>
bool StatementImpl::GetColumn(const char* context, const Column& column, Out&&... out) {
  RequireResults(context, kRowNotInitialized);
  return m_outputRow->Get(column, std::forward<Out>(out)...);
}

// The pointer overloads check the output row first and then reject a null pointer, before filling
// `*value`.
template <class Column, class Value>
bool StatementImpl::GetInto(const Column& column, Value* value) {
  static constexpr const char* kContext = "Statement::Get";
  RequireResults(kContext, kRowNotInitialized);
  if (value == nullptr) {
    throw LogicExceptionImpl(kContext, "Null pointer detected");
  }
  return m_outputRow->Get(column, *value);
}

// Answers from the statement's own output row, so it reflects the last Fetch() and not a
// Fetch(row) copy.
bool StatementImpl::IsNull(const std::string& name) {
  RequireResults("Statement::IsNull", kRowNotInitialized);
  return m_outputRow->IsNull(name);
}

bool StatementImpl::IsNull(int col) {
  RequireResults("Statement::IsNull", kRowNotInitialized);
  return m_outputRow->IsNull(col);
}

// These pointer overloads all use GetInto and share the "Statement::Get" context.
bool StatementImpl::Get(const std::string& name, double* value) { return GetInto(name, value); }
bool StatementImpl::Get(int col, double* value) { return GetInto(col, value); }
bool StatementImpl::Get(const std::string& name, float* value) { return GetInto(name, value); }
bool StatementImpl::Get(int col, float* value) { return GetInto(col, value); }
bool StatementImpl::Get(const std::string& name, int64_t* value) { return GetInto(name, value); }
bool StatementImpl::Get(int col, int64_t* value) { return GetInto(col, value); }
bool StatementImpl::Get(const std::string& name, int32_t* value) { return GetInto(name, value); }
bool StatementImpl::Get(int col, int32_t* value) { return GetInto(col, value); }
bool StatementImpl::Get(const std::string& name, int16_t* value) { return GetInto(name, value); }
bool StatementImpl::Get(int col, int16_t* value) { return GetInto(col, value); }
bool StatementImpl::Get(const std::string& name, bool* value) { return GetInto(name, value); }
bool StatementImpl::Get(int col, bool* value) { return GetInto(col, value); }

// These reference overloads use GetColumn. Only the string and raw-byte ones carry a different
// context.
bool StatementImpl::Get(const std::string& name, FBC::Blob& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, FBC::DBKey& value) {
  return GetColumn("Statement::Get", name, value);
}
bool StatementImpl::Get(const std::string& name, FBC::Time& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, FBC::Date& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, FBC::Timestamp& value) {
  return GetColumn("Statement::Get", name, value);
}
bool StatementImpl::Get(const std::string& name, double& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, float& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, int64_t& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, int32_t& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, int16_t& value) { return GetColumn("Statement::Get", name, value); }
bool StatementImpl::Get(const std::string& name, std::string& value) {
  return GetColumn("Statement::GetString", name, value);
}
bool StatementImpl::Get(const std::string& name, void* buffer, int& length) {
  return GetColumn("Statement::Get[void*,int]", name, buffer, length);
}
bool StatementImpl::Get(const std::string& name, bool& value) { return GetColumn("Statement::Get", name, value); }

bool StatementImpl::Get(int col, FBC::Blob& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, FBC::DBKey& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, FBC::Time& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, FBC::Date& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, FBC::Timestamp& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, double& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, float& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, int64_t& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, int32_t& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, int16_t& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, std::string& value) { return GetColumn("Statement::Get", col, value); }
bool StatementImpl::Get(int col, void* buffer, int& length) {
  return GetColumn("Statement::Get", col, buffer, length);
}
bool StatementImpl::Get(int col, bool& value) { return GetColumn("Statement::Get", col, value); }

// The column lookups read the output row's descriptor and need no fetched data.
int StatementImpl::ColumnNum(const std::string& name) {
  RequireResults("Statement::ColumnNum", kRowNotInitialized);
  return m_outputRow->ColumnNum(name);
}

std::string StatementImpl::ColumnName(int col) {
  RequireResults("Statement::Columns", kRowNotInitialized);
  return m_outputRow->ColumnName(col);
}

std::string StatementImpl::ColumnAlias(int col) {
  RequireResults("Statement::Columns", kRowNotInitialized);
  return m_outputRow->ColumnAlias(col);
}

std::string StatementImpl::ColumnTable(int col) {
  RequireResults("Statement::Columns", kRowNotInitialized);
  return m_outputRow->ColumnTable(col);
}

// The type and subtype lookups check the handle first. Their message for a missing row differs
// from the size and scale lookups below.
FBC::SqlDataType StatementImpl::ColumnType(int col) {
  static constexpr const char* kContext = "Statement::ColumnType";
  RequirePrepared(kContext);
  RequireResults(kContext, "The statement does not return results.");
  return m_outputRow->ColumnType(col);
}

int StatementImpl::ColumnSubtype(int col) {
  static constexpr const char* kContext = "Statement::ColumnSubtype";
  RequirePrepared(kContext);
  RequireResults(kContext, "The statement does not return results.");
  return m_outputRow->ColumnSubtype(col);
}

// Size and scale use kRowNotInitialized for a missing row.
int StatementImpl::ColumnSize(int col) {
  static constexpr const char* kContext = "Statement::ColumnSize";
  RequirePrepared(kContext);
  RequireResults(kContext, kRowNotInitialized);
  return m_outputRow->ColumnSize(col);
}

int StatementImpl::ColumnScale(int col) {
  static constexpr const char* kContext = "Statement::ColumnScale";
  RequirePrepared(kContext);
  RequireResults(kContext, kRowNotInitialized);
  return m_outputRow->ColumnScale(col);
}

int StatementImpl::Columns() {
  RequireResults("Statement::Columns", kRowNotInitialized);
  return m_outputRow->Columns();
}

// The parameter lookups read the input row's descriptor in the same way the column lookups read
// the output row.
FBC::SqlDataType StatementImpl::ParameterType(int param) {
  RequireParameters("Statement::ParameterType", kNoParameters);
  return m_inputRow->ColumnType(param);
}

int StatementImpl::ParameterSubtype(int param) {
  RequireParameters("Statement::ParameterSubtype", kNoParameters);
  return m_inputRow->ColumnSubtype(param);
}

int StatementImpl::ParameterSize(int param) {
  RequireParameters("Statement::ParameterSize", kNoParameters);
  return m_inputRow->ColumnSize(param);
}

int StatementImpl::ParameterScale(int param) {
  RequireParameters("Statement::ParameterScale", kNoParameters);
  return m_inputRow->ColumnScale(param);
}

// Returns the input row's column count, which is the final sqld after the bind describes.
int StatementImpl::Parameters() {
  RequireParameters("Statement::Parameters", kNoParameters);
  return m_inputRow->Columns();
}

// Wraps the current database link in the public handle type.
FBC::Database StatementImpl::DatabasePtr() { return FBC::Database(m_linkedDatabase); }

// Wraps the current transaction link in the public handle type.
FBC::Transaction StatementImpl::TransactionPtr() { return FBC::Transaction(m_linkedTransaction); }

}  // namespace fbc_internals
