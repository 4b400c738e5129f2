// FBC::LockFolderRefusal, why the embedded engine's lock folder cannot be used: a kind and what its words need.
#pragma once

#include <sys/types.h>

#include <string>

namespace FBC {

// Travels up as a kind with its arguments, so that the user interface words it in the user's language; Text()
// words it in English for exceptions and logs. A plain value, copied freely.
struct LockFolderRefusal {
  enum class Kind {
    None,                  // the folder can be used
    NotFullPath,           // FIREBIRD_LOCK does not start with '/'
    CannotResolve,         // its path cannot be followed (systemError)
    CannotMake,            // systemError
    CannotExamine,         // systemError
    NotFolder,
    SymbolicLink,
    OtherOwner,            // owner, ownerName
    OthersMayWrite,        // mode
    OwnerMayNotUse,        // mode
    UserMayNotUse,         // mode
    CommonMissing,         // the common folder is missing, and this user may not make it
    CommonNotUsable,       // the common folder is not one this user may use
    ParentOtherOwner,      // a folder it lies in (path) belongs to another account: owner, ownerName
    ParentOthersMayWrite,  // a folder it lies in (path) is open to others without the sticky bit: mode
    ParentCannotExamine,   // a folder it lies in (path): systemError
    EngineRefused,         // the engine's own refusal: systemError, else engineText
    FileNotNamed,          // the engine did not name the database file it opened
    FileCannotExamine,     // the database file (path): systemError
    FileShared,            // the engine does not hold the database file (path) for itself alone
  };

  Kind kind = Kind::None;
  // The folder it lies in, or the database file, that the reason names (UTF-8).
  std::string path;
  uid_t owner = 0;
  std::string ownerName;
  // Permission bits and the sticky bit.
  mode_t mode = 0;
  // The operating system's error behind the reason, 0 when there is none.
  int systemError = 0;
  // The engine's own last message line, for Kind::EngineRefused without a system error.
  std::string engineText;

  bool Refused() const { return kind != Kind::None; }
  // The reason in English ("other users may write to it (mode 0777)"); empty for Kind::None.
  std::string Text() const;
  // The mode as the reason shows it: four octal digits ("1777").
  std::string ModeText() const;
};

}  // namespace FBC
