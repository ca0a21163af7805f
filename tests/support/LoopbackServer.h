// A small HTTP/1.x server on 127.0.0.1 for tests: answers fixtures per path,
// records every request exactly as received, and can misbehave on purpose.
//
// It speaks the wire format itself (no parsing library in between) so that
// what it records is the request's own text: the raw target, the query as
// sent, the version of the request line and the headers in their order.
// Every connection gets one answer and is then closed ("Connection: close").
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "win32/ThreadAnnotations.h"

namespace ostrel_test {

class LoopbackServer {
 public:
  // One request as it arrived.
  struct Request {
    std::string method;     // "GET", "POST", ...
    std::string target;     // request-line target, untouched: path plus "?" query
    std::string path;       // target before the first "?"
    std::string query;      // target after the first "?", raw, without the "?"
    bool hasQuery = false;  // the target held a "?" (query may still be empty)
    std::string version;    // "HTTP/1.0" or "HTTP/1.1", as sent
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent,
                                                               // values without surrounding blanks
    std::string body;  // decoded when the client sent it chunked

    // First value of a header, names compared case-insensitively; "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // Number of headers of that name (case-insensitive).
    size_t headerCount(const std::string& name) const;
  };

  enum class Fault {
    None,          // a well-formed answer with a right Content-Length
    CloseMidBody,  // declares the whole body, sends faultAfter bytes of it, closes
    Stall,         // declares the whole body, sends faultAfter bytes, then keeps the
                   // connection silent until the client leaves, the server stops,
                   // or stallLimit has passed
    WrongLength,   // declares Content-Length: declaredLength, sends the whole body, closes
    NoLength,      // no Content-Length: the body ends when the connection closes
    Trickle,       // declares the whole body and sends it faultAfter bytes (at least 1)
                   // at a time, waiting trickleEvery before each piece but the first;
                   // with trickleHead the status line and headers go the same way
  };

  struct Reply {
    int status = 200;
    std::string body;
    // Sent in order after the status line. A "Content-Length" or "Connection"
    // given here replaces the server's own.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string location;  // sent as "Location" when not empty
    Fault fault = Fault::None;
    size_t faultAfter = 0;               // CloseMidBody, Stall: body bytes sent before the fault
    size_t declaredLength = 0;           // WrongLength: the Content-Length announced
    std::chrono::milliseconds delay{0};  // wait before answering at all (cut short
                                         // when the server stops or the client leaves)
    std::chrono::milliseconds stallLimit{30000};  // upper bound of a Stall
    std::chrono::milliseconds trickleEvery{0};    // Trickle: the pause between pieces
    bool trickleHead = false;                     // Trickle: the head is dripped too

    static Reply Page(int status, std::string body);
    static Reply Redirect(int status, std::string location);
    // A 200 page that sends `after` body bytes, then stays silent (for at
    // most `limit`).
    static Reply Stalled(std::string body, size_t after,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(30000));
    // A page that drips one byte every `every` (the head too with
    // `head`): it never stalls, yet takes as long as its bytes make it.
    static Reply Dripping(int status, std::string body, std::chrono::milliseconds every,
                          bool head = false);
    // A 200 page that declares the whole body, sends `after` bytes, closes.
    static Reply CutShort(std::string body, size_t after);
    // A 200 page whose Content-Length announces `declared` bytes.
    static Reply WrongLength(std::string body, size_t declared);
  };

  using Handler = std::function<Reply(const Request&)>;

  // Listening when the constructor returns; throws std::runtime_error when no
  // port could be bound.
  LoopbackServer();
  // Stops accepting, ends every open connection (stalls included) and joins
  // all threads; bounded by the connections' own progress, never by a stall.
  ~LoopbackServer();

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string hostPort() const;                            // "127.0.0.1:PORT"
  std::string url(const std::string& pathAndQuery) const;  // "http://127.0.0.1:PORT" + pathAndQuery

  // Fixtures, matched on the exact path (any method, any query). A later call
  // for the same path replaces the earlier one; safe while serving. Paths
  // without a fixture get 404 with a small page. A handler runs on the
  // connection's thread without the server's lock held, so it may call the
  // server (even Serve) itself. The destructor waits for running handlers,
  // so a handler must return in bounded time.
  void Serve(const std::string& path, Reply reply);
  void Serve(const std::string& path, Handler handler);
  void Remove(const std::string& path);

  // Requests in the order they were completely received (recorded before the
  // answer is sent).
  std::vector<Request> requests() const;
  size_t requestCount() const;
  // Waits until at least n requests have been recorded; false on time-out.
  bool waitForRequests(size_t n, std::chrono::milliseconds timeout) const;
  void clearRequests();

 private:
  struct Connection;

  void acceptLoop();
  void serveConnection(int fd);  // on the connection's own thread; fd stays the caller's
  void reapFinished();           // accept thread only

  int listenFd_ = -1;
  int wakeRead_ = -1;  // becomes readable once, on stop; polled by every thread
  int wakeWrite_ = -1;
  int port_ = 0;

  mutable ostrel_platform::Mutex mu_;
  mutable std::condition_variable requestArrived_;
  std::map<std::string, std::shared_ptr<const Handler>> routes_ GUARDED_BY(mu_);
  std::vector<Request> requests_ GUARDED_BY(mu_);

  // Owned and touched by the accept thread only, until it has been joined.
  std::list<std::unique_ptr<Connection>> connections_;
  std::thread acceptThread_;
};

}  // namespace ostrel_test
