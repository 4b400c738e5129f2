// TemporaryDatabase, a fresh Firebird database file on the embedded engine for one test.
#pragma once

#include <filesystem>
#include <string>

#include "dbclient/FBCIDatabase.h"

// Creates an empty dialect-3 database in a new temporary folder and attaches it as "SYSDBA" with the character
// set "WIN1251" (the embedded engine checks no password). The destructor disconnects and removes the folder.
// Throws FBC::Exception when the engine cannot create the file.
class TemporaryDatabase {
 public:
  TemporaryDatabase();
  ~TemporaryDatabase();
  TemporaryDatabase(const TemporaryDatabase&) = delete;
  TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;

  // The attached database.
  FBC::Database Database() const { return m_database; }
  // A further, not yet attached, object on the same file.
  FBC::Database NewConnection() const;
  // The database file.
  const std::string& Path() const { return m_path; }
  // The temporary folder, for other files a test needs.
  const std::filesystem::path& Folder() const { return m_folder; }

 private:
  std::filesystem::path m_folder;
  std::string m_path;
  FBC::Database m_database;
};
