// ServerLinks, the process's connections to the test server, cut as a broken link cuts them.
#pragma once

#include <set>
#include <string>

// Notes the sockets the process holds when it is made; CutNew then shuts down every TCP connection to the test
// server (LoopbackServer::Host) opened since, in both directions: a call of the client library that waits on one
// fails at once as on a link that broke, while the server goes on. The test makes it right before the attachment it
// means to cut, with no other attachment to the server made in between. Any thread.
class ServerLinks {
 public:
  ServerLinks();

  // How many connections were cut.
  int CutNew() const;

 private:
  // The inodes of the process's sockets now, by their descriptors.
  static std::set<std::string> Sockets();

  const std::set<std::string> m_before;
};
