// Sample web services for whole-module runs (the mixed-load test, its
// benchmark, the example host): one sample answer for every path the built
// network kinds ask, served on any number of loopback servers. Several kinds
// share a path (told apart by the query), so each answer is a named service
// chosen by path and query; any service can be set to misbehave.
//
// Thread-safe: faults may be changed while serving.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"
#include "win32/ThreadAnnotations.h"

namespace ostrel_test {

enum class Misbehaviour {
  None,
  CloseMidBody,  // half the body, then the connection closes
  Stall,         // half the body, then silence (for a client with a short time-out)
  Garbage,       // 200 with bytes no reader accepts
  ServerError,   // a 500 page
};

// Texts of sample answers that a kind's answer carries as they stand.
inline constexpr char kSampleMenu[] = R"({"menu":"sample","items":[1,2,3]})";
inline constexpr wchar_t kSampleMenuText[] = LR"({"menu":"sample","items":[1,2,3]})";
inline constexpr size_t kSampleSkins = 3;        // skins in the skin answer
inline constexpr size_t kSampleAppsyncDebs = 2;  // package files in the AppSync zip

class SampleServices {
 public:
  // The services, by name. Adding a kind: add its service here (name, path,
  // the query text that tells it apart on a shared path, its answer).
  static const std::vector<std::string>& Names();
  // The name of the service a request goes to, "" when none serves it.
  static std::string ServiceFor(const LoopbackServer::Request& request);
  // One service in five misbehaving: every fifth of Names() (the fifth, the
  // tenth, ...), their faults taking CloseMidBody, Stall, Garbage and
  // ServerError in turn.
  static std::map<std::string, Misbehaviour> OneInFive();
  // The sample answer of a service (well formed, at least one record).
  static std::string Answer(const std::string& name, const LoopbackServer& server);

  // Serves every path on server; the object must outlive its serving.
  void ServeOn(LoopbackServer& server);

  void SetFault(const std::string& name, Misbehaviour fault);
  void ClearFaults();
  // From Hold to Unhold every request waits for its answer (each at most
  // kLongestHold); the servers have recorded it already.
  void Hold();
  void Unhold();
  static constexpr std::chrono::seconds kLongestHold{30};

  // Requests that reached no service (a path or query this set lacks).
  std::vector<std::string> Unserved() const;

 private:
  LoopbackServer::Reply ReplyFor(const LoopbackServer::Request& request,
                                 const LoopbackServer& server);

  mutable ostrel_platform::Mutex mu_;
  std::map<std::string, Misbehaviour> faults_ GUARDED_BY(mu_);
  std::vector<std::string> unserved_ GUARDED_BY(mu_);
  bool held_ GUARDED_BY(mu_) = false;
  std::condition_variable unheld_;
};

}  // namespace ostrel_test
