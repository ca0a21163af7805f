// One loopback path whose answers are told apart by the query's "act=" value
// (the services behind "/controller.ashx"). Replies are set from the test's
// thread and read on the server's, under a lock.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/LoopbackServer.h"

namespace ostrel_test {

class ActRoutes {
 public:
  ActRoutes(LoopbackServer& server, const std::string& path) {
    server.Serve(path, [this](const LoopbackServer::Request& r) { return Reply(r.query); });
  }

  void Set(const std::string& act, LoopbackServer::Reply reply) {
    std::lock_guard<std::mutex> g(mutex_);
    replies_[act] = std::move(reply);
  }

 private:
  LoopbackServer::Reply Reply(const std::string& query) {
    std::lock_guard<std::mutex> g(mutex_);
    for (const auto& [act, reply] : replies_) {
      if (query.find("act=" + act) != std::string::npos) return reply;
    }
    return LoopbackServer::Reply::Page(404, "no such act");
  }

  std::mutex mutex_;
  std::map<std::string, LoopbackServer::Reply> replies_;
};

}  // namespace ostrel_test
