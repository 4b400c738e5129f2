// A fresh database created through the test server, removed with its folder at the end of the test.
#include "testing/firebird/TemporaryServerDatabase.h"

#include "dbclient/FBCDatabaseFactory.h"
#include "testing/firebird/LoopbackServer.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace {

// The server runs as its own user, so the folder is open to everyone and lies in /tmp itself: TMPDIR may name a
// folder inside one that user cannot enter.
std::filesystem::path MakeServerFolder() {
  std::string pattern = "/tmp/kelvaro-fbserver-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  std::filesystem::permissions(pattern, std::filesystem::perms::all);
  return pattern;
}

}  // namespace

TemporaryServerDatabase::TemporaryServerDatabase()
    : m_folder(MakeServerFolder()), m_path((m_folder / "test.fdb").string()) {
  try {
    m_database = NewConnection();
    m_database->Create(3);
    m_database->Connect();
  } catch (const std::exception& error) {
    m_database.clear();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    throw std::runtime_error(LoopbackServer::Unreachable(error));
  }
}

TemporaryServerDatabase::~TemporaryServerDatabase() {
  try {
    m_database->Disconnect();
  } catch (...) {
    // The folder goes away below whatever the server says.
  }
  m_database.clear();
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

FBC::Database TemporaryServerDatabase::NewConnection(const std::string& path) const {
  return FBC::DatabaseFactory(LoopbackServer::Host(), path, LoopbackServer::kAdminUser,
                              LoopbackServer::kAdminPassword, "", "WIN1251", "");
}
