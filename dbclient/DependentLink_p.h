// fbc_internals::DependentLink, the side of a statement, blob or event set that its database and transaction see.
#pragma once

namespace fbc_internals {

class DatabaseImpl;
class TransactionImpl;

// The non-owning links of an object bound to a database and, for statements and blobs, a transaction. The
// object sets a link and registers with the database or transaction together (DatabaseImpl::AttachStatement and
// the like); a database or transaction that goes away first ends the object's use and clears the link.
class DependentLink {
 public:
  DatabaseImpl* LinkedDatabase() const { return m_linkedDatabase; }
  TransactionImpl* LinkedTransaction() const { return m_linkedTransaction; }
  void ClearDatabaseLink() { m_linkedDatabase = nullptr; }
  void ClearTransactionLink() { m_linkedTransaction = nullptr; }

  // Ends the engine-side use before the object is unbound: a statement closes, an event set is cleared, a blob
  // has nothing to end.
  virtual void EndUse() = 0;

 protected:
  DependentLink() = default;
  ~DependentLink() = default;

  DatabaseImpl* m_linkedDatabase = nullptr;
  TransactionImpl* m_linkedTransaction = nullptr;
};

// The three kinds are kept apart so that a database's lists cannot mix them.
class StatementLink : public DependentLink {};
class BlobLink : public DependentLink {};
class EventsLink : public DependentLink {};

}  // namespace fbc_internals
