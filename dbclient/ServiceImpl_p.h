// fbc_internals::ServiceImpl, the service-manager session behind FBC::IService.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbclient/FBCIService.h"
#include "dbclient/RefCounted_p.h"

namespace fbc_internals {

class IISPB;
class RB;

// Keeps the server name and the account and, while attached, the engine's service handle. Requests go out as
// service parameter buffers; answers come back through RB. Dying while attached detaches and swallows any error.
class ServiceImpl : public RefCounted<FBC::IService> {
 public:
  // How often, 1 ms apart, a request the server refuses as busy is started again.
  static constexpr int kDefaultBusyRetries = 1000;

  ServiceImpl(std::string server, std::string user, std::string password);
  ~ServiceImpl() override;

  void Connect() override;
  bool IsAttached() const override { return m_handle != 0; }
  void Disconnect() override;

  void GetVersion(std::string& version) override;

  void AddUser(const FBC::User& user) override;
  void GetUser(FBC::User& user) override;
  void GetUsers(std::vector<FBC::User>& users) override;
  void ModifyUser(const FBC::User& user) override;
  void RemoveUser(const std::string& userName) override;

  void SetPageBuffers(const std::string& dbFile, int32_t buffers) override;
  void SetSweepInterval(const std::string& dbFile, int32_t interval) override;
  void SetSyncWrite(const std::string& dbFile, bool sync) override;
  void SetReadOnly(const std::string& dbFile, bool readOnly) override;
  void SetReserveSpace(const std::string& dbFile, bool reserve) override;

  void Shutdown(const std::string& dbFile, int32_t mode, int32_t seconds) override;
  void Restart(const std::string& dbFile) override;
  void Sweep(const std::string& dbFile) override;
  void Repair(const std::string& dbFile, int32_t flags) override;

  void Backup(const std::string& dbFile, const std::string& backupFile, int32_t flags) override;
  void Restore(const std::string& backupFile, const std::string& dbFile, int32_t pageSize, int32_t flags) override;
  const char* NextOutputLine() override;
  void Wait() override;

  // Tests set it small.
  void SetBusyRetries(int retries) { m_busyRetries = retries; }

 private:
  // "service_mgr", after the server name and a colon when there is one.
  std::string ServiceName() const;
  void RequireAttached(const char* context) const;
  void Start(const char* context, const IISPB& request);
  // One information request for `item` into `answer`.
  void Query(const char* context, uint8_t item, RB& answer);
  // Starts a properties request on `dbFile` with the item that `addItems` writes, then waits.
  template <class AddItems>
  void ChangeProperties(const char* context, const std::string& dbFile, AddItems addItems);
  // One line of the running request's output; `context` names the caller.
  void ReadLine(const char* context, std::string& line);
  // The users answer of a started display request, read until the server has no more of it.
  std::vector<uint8_t> ReadUsersAnswer(const char* context);

  isc_svc_handle m_handle = 0;
  const std::string m_server;
  const std::string m_user;
  const std::string m_password;
  std::string m_outputLine;
  int m_busyRetries = kDefaultBusyRetries;
};

}  // namespace fbc_internals
