// TemporaryServerDatabase, a fresh database created through the Firebird server on 127.0.0.1 for one test.
#pragma once

#include <filesystem>
#include <string>

#include "dbclient/FBCIDatabase.h"

// Creates an empty dialect-3 database through the test server, as the administrator, with the character set
// "WIN1251", in a new temporary folder that the server's own user may write (so backups and restores can go there
// too), and attaches it. The destructor disconnects and removes the folder. Throws std::runtime_error with a clear
// message when the server is not reachable.
class TemporaryServerDatabase {
 public:
  TemporaryServerDatabase();
  ~TemporaryServerDatabase();
  TemporaryServerDatabase(const TemporaryServerDatabase&) = delete;
  TemporaryServerDatabase& operator=(const TemporaryServerDatabase&) = delete;

  // The attached database.
  FBC::Database Database() const { return m_database; }
  // A further, not yet attached, object on a database file of the folder, through the server.
  FBC::Database NewConnection(const std::string& path) const;
  FBC::Database NewConnection() const { return NewConnection(m_path); }
  // The database file, as the server names it.
  const std::string& Path() const { return m_path; }
  // The temporary folder, for other files the server writes.
  const std::filesystem::path& Folder() const { return m_folder; }

 private:
  std::filesystem::path m_folder;
  std::string m_path;
  FBC::Database m_database;
};
