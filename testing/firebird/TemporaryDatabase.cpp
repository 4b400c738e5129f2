// A fresh database file on the embedded engine, removed with its folder at the end of the test.
#include "testing/firebird/TemporaryDatabase.h"

#include "dbclient/FBCDatabaseFactory.h"

#include <cstdlib>
#include <system_error>

namespace {

std::filesystem::path MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-fb-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}

}  // namespace

TemporaryDatabase::TemporaryDatabase() : m_folder(MakeTemporaryFolder()), m_path((m_folder / "test.fdb").string()) {
  try {
    m_database = NewConnection();
    m_database->Create(3);
    m_database->Connect();
  } catch (...) {
    m_database.clear();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    throw;
  }
}

TemporaryDatabase::~TemporaryDatabase() {
  try {
    m_database->Disconnect();
  } catch (...) {
    // The folder goes away below whatever the engine says.
  }
  m_database.clear();
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

FBC::Database TemporaryDatabase::NewConnection() const {
  return FBC::DatabaseFactory("", m_path, "SYSDBA", "pondlarix", "", "WIN1251", "");
}
