// FBC::LockFolder, the folder where the embedded engine keeps its lock tables, chosen before the library loads.
#pragma once

#include "dbclient/FBCLockFolderRefusal.h"

#include <sys/types.h>

#include <optional>
#include <string>

namespace FBC {

// The embedded engine coordinates the processes that open one database file through lock tables in a folder
// ("/tmp/firebird" unless FIREBIRD_LOCK names another). The server package makes that folder firebird:firebird
// 0770, which shuts every user outside the group out of every embedded database. The choice, in order:
// FIREBIRD_LOCK when set; the common folder when this user may use it (or, for root, when it does not exist yet,
// so the engine makes it as it always does); otherwise the user's own folder "/tmp/firebird-<uid>". FIREBIRD_LOCK
// must be a full path; its existing parts are resolved (links, ".", "..", doubled slashes) before it is compared
// with the common folder or examined. A folder that FIREBIRD_LOCK names, other than the common one, must be a folder
// of this user, of root or of the Firebird server's account that only its group may write to and this user may use;
// the own folder must be a folder of this user that no other user may write to; either is made 0700 when missing.
// Every folder either lies in must belong to this user, root (or, for a named one, the server's account) and be
// closed to others in the same way, or carry the sticky bit, so nobody else can put another folder in its place;
// nothing is made before those are checked. The same machine state gives every process of one user the same folder.
// See DECISIONS.md for why this keeps the database safe.
class LockFolder {
 public:
  enum class Origin {
    Environment,  // FIREBIRD_LOCK
    Common,       // the engine's own default, shared by every Firebird process of the machine
    Own,          // the user's own folder
  };

  // What the choice looks at.
  struct Places {
    std::string environment;    // FIREBIRD_LOCK, empty when unset
    std::string commonFolder;   // "/tmp/firebird"
    std::string ownFolder;      // "/tmp/firebird-<effective uid>"
    uid_t user = 0;             // the effective user, whose lock tables they are
    bool privileged = false;    // root, for whom the engine makes the common folder as it should
    std::optional<uid_t> serverUser;  // the Firebird server's account ("firebird"), when the machine has one
  };

  // The places of this process.
  static Places ThisProcess();
  // Chooses among `places`; makes the chosen folder when it is missing and another than the common one. Never
  // throws.
  static LockFolder Choose(const Places& places);
  // This process's choice, made at the first call (the client library's loader calls it before it loads the
  // library; the program calls it first thing, before any thread runs): a usable folder other than the common one
  // is exported as FIREBIRD_LOCK by its resolved path, so the engine takes the folder that was examined. Every
  // later call returns the same choice.
  static const LockFolder& Engine();

  Origin GetOrigin() const { return m_origin; }
  // The folder, resolved and without a trailing '/'; a FIREBIRD_LOCK that cannot be resolved as it was given.
  const std::string& Path() const { return m_path; }
  // Why the folder cannot be used; Kind::None when it can. Nothing embedded is attached or created when refused.
  const LockFolderRefusal& Refusal() const { return m_refusal; }
  // Whether the folder is another than the common one, so that processes using the common one do not see the locks
  // taken here: then only the engine's exclusive hold on a database file keeps two processes from writing it.
  bool IsPrivate() const { return m_private; }

 private:
  LockFolder(Origin origin, std::string path, bool isPrivate)
      : m_origin(origin), m_path(std::move(path)), m_private(isPrivate) {}

  Origin m_origin;
  std::string m_path;
  bool m_private;
  LockFolderRefusal m_refusal;
};

}  // namespace FBC
