// The English words of a lock folder refusal.
#include "dbclient/FBCLockFolderRefusal.h"

#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"

#include <cstdio>

namespace FBC {

namespace {

// Turns an errno value into the platform's wide message text and re-encodes it as UTF-8, so every
// reason that carries systemError reads in the same encoding as the paths it names.
std::string SystemText(int error) {
  return WideToUtf8(GetSystemErrorText(error));
}

}  // namespace

// Keeps only the low twelve bits (permissions, set-id bits and the sticky bit) and prints at least
// four octal digits: a folder whose mode is 041777 masks to 01777 and prints "1777", one of 040750
// prints "0750".
std::string LockFolderRefusal::ModeText() const {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Words the reason from kind and only the fields that kind uses, so values left in other fields
// never reach the text.
std::string LockFolderRefusal::Text() const {
  // Only the two owner kinds use this phrase: owner 1001 named 'backup' gives "the user 'backup'
  // (1001)".
  const std::string user = "the user '" + ownerName + "' (" + std::to_string(owner) + ")";
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::NotFullPath:
      return "it is not a full path (one that starts with '/'), and the engine would take it in whatever folder a "
             "program starts in";
    case Kind::CannotResolve:
      return "its path cannot be followed: " + SystemText(systemError);
    case Kind::CannotMake:
      return "it cannot be made: " + SystemText(systemError);
    case Kind::CannotExamine:
      return "it cannot be examined: " + SystemText(systemError);
    case Kind::NotFolder:
      return "it is not a folder";
    case Kind::SymbolicLink:
      return "it is a symbolic link, not a folder";
    case Kind::OtherOwner:
      return "it belongs to " + user;
    case Kind::OthersMayWrite:
      return "other users may write to it (mode " + ModeText() + ")";
    case Kind::OwnerMayNotUse:
      return "its owner may not read, write and enter it (mode " + ModeText() + ")";
    case Kind::UserMayNotUse:
      return "this user may not read, write and enter it (mode " + ModeText() + ")";
    case Kind::CommonMissing:
      return "it does not exist, and a folder made by one user would shut the Firebird server and the other users "
             "out of it";
    case Kind::CommonNotUsable:
      return "it is not a folder this user may read, write and enter";
    case Kind::ParentOtherOwner:
      // Here path is the enclosing folder that failed the check, while "it" is the lock folder
      // itself.
      return "the folder '" + path + "' it lies in belongs to " + user + ", who could put another folder in its place";
    case Kind::ParentOthersMayWrite:
      return "other users may write to the folder '" + path + "' it lies in (mode " + ModeText() +
             ") and so put another folder in its place";
    case Kind::ParentCannotExamine:
      return "the folder '" + path + "' it lies in cannot be examined: " + SystemText(systemError);
    // A system error with non-empty text wins; with no error, or when the system gives no text for
    // it, the engine's own last line is returned, which may itself be empty.
    case Kind::EngineRefused: {
      const std::string text = systemError != 0 ? SystemText(systemError) : std::string();
      return text.empty() ? engineText : text;
    }
    case Kind::FileNotNamed:
      return "the engine did not name the database file it opened";
    case Kind::FileCannotExamine:
      return "the database file '" + path + "' cannot be examined: " + SystemText(systemError);
    case Kind::FileShared:
      return "the engine does not hold the database file '" + path +
             "' for this program alone (ServerMode in firebird.conf is not Super), so programs using other lock "
             "folders could write it at the same time";
  }
  // Reached only for a value outside the enumerators, since every case above returns; it then
  // reads as empty, like None.
  return {};
}

}  // namespace FBC
