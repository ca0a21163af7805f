#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ostrel_test {

namespace {

using Clock = std::chrono::steady_clock;

// Named caps: a test request never comes near them; a runaway client does.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
constexpr auto kIdleLimit = std::chrono::seconds(30);   // waiting for request bytes
constexpr auto kSendLimit = std::chrono::seconds(30);   // waiting for the client to take bytes
constexpr auto kLingerLimit = std::chrono::seconds(2);  // waiting for the client to close

// Sole owner of a descriptor, closed on destruction unless release() has handed it on. -1 means
// empty; copying is deleted so that two guards never close the same number.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, so a plain char above 0x7F must go
    // through unsigned char first.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A substring test, so "gzip, chunked" counts as chunked; the empty text that header() gives for
// an absent name does not match.
bool ContainsNoCase(const std::string& hay, const std::string& needle) {
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
  return it != hay.end();
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) {
    return {};
  }
  size_t e = s.find_last_not_of(" \t");
  // For "  a b " b is 2 and e is 4, so three characters, "a b", remain; inner blanks are kept.
  return s.substr(b, e - b + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    // Keeps the status line in three parts for codes not listed: 299 goes out as "299 Status".
    default:
      return "Status";
  }
}

// PeerEvent is kept apart from the other failures because ReadMore still tries recv after it,
// while SendAll and Hold give up.
enum class Wait { Ready, Stopped, PeerEvent, TimedOut };

// Polls fd for `events` and the stop pipe until the deadline. PeerEvent means
// the socket reported an error or hang-up without the wanted readiness.
Wait WaitFor(int fd, short events, int wakeFd, Clock::time_point deadline) {
  for (;;) {
    // The cast truncates, so less than one millisecond left counts as timed out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return Wait::TimedOut;
    }
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    // Capped at a second so the value fits poll's int; the loop then works out the rest afresh.
    // With 2500 ms left it polls for 1000, 1000 and about 500.
    int ms = static_cast<int>(std::min<long long>(left.count(), 1000));
    int r = ::poll(p, 2, ms);
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Wait::Stopped;
    }
    // Stop is tested before the socket, so a client that keeps sending cannot hold up the
    // shutdown.
    if (p[1].revents != 0) {
      return Wait::Stopped;
    }
    // Wanted readiness beats a hang-up reported in the same poll, so bytes sent before the client
    // closed are still read.
    if (p[0].revents & events) {
      return Wait::Ready;
    }
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      return Wait::PeerEvent;
    }
  }
}

// One connection's byte stream, with every wait bounded and cut short by stop.
class Wire {
 public:
  // Borrows both descriptors: the caller keeps them open for as long as the Wire is used and
  // closes them itself.
  Wire(int fd, int wakeFd) : fd_(fd), wake_(wakeFd) {}

  // Appends what arrives to buf; false on close, error, stop or idle limit.
  bool ReadMore(std::string& buf) {
    // A hang-up (PeerEvent) may still leave bytes to read: recv tells.
    const Wait w = WaitFor(fd_, POLLIN, wake_, Clock::now() + kIdleLimit);
    if (w == Wait::Stopped || w == Wait::TimedOut) {
      return false;
    }
    char chunk[16 * 1024];
    for (;;) {
      // MSG_DONTWAIT keeps recv from blocking where the stop pipe could not interrupt it.
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        buf.append(chunk, static_cast<size_t>(n));
        return true;
      }
      if (n < 0 && errno == EINTR) {
        continue;
      }
      return false;
    }
  }

  // Sends first and waits only when the socket buffer is full. kSendLimit starts anew with each
  // such wait, so it bounds a lack of progress, not the whole transfer.
  bool SendAll(const char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
      // would end the test process by default.
      ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (WaitFor(fd_, POLLOUT, wake_, Clock::now() + kSendLimit) != Wait::Ready) {
          return false;
        }
        continue;
      }
      return false;
    }
    return true;
  }
  bool SendAll(const std::string& s) { return SendAll(s.data(), s.size()); }

  // Holds the connection silent until the limit, a stop, or the client
  // leaving; bytes the client sends meanwhile are dropped. True when the
  // full time passed.
  bool Hold(std::chrono::milliseconds limit) {
    // Fixed once, before the loop, so bytes arriving from the client do not lengthen the hold.
    const auto deadline = Clock::now() + limit;
    for (;;) {
      Wait w = WaitFor(fd_, POLLIN, wake_, deadline);
      if (w == Wait::TimedOut) {
        return true;
      }
      if (w != Wait::Ready) {
        return false;
      }
      char scratch[4096];
      ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        return false;
      }
    }
  }

  // Ends our side and lets the client read everything before the socket
  // goes, so a close never turns into a reset that eats the answer's tail.
  void Finish() {
    ::shutdown(fd_, SHUT_WR);
    // The result is ignored: whether the client closed, the server is stopping or the limit ran
    // out, the caller closes the descriptor next.
    Hold(std::chrono::duration_cast<std::chrono::milliseconds>(kLingerLimit));
  }

 private:
  int fd_;
  int wake_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Thrown for a request that can still be answered, with the status to send; serveConnection
// catches it. A false return from the readers means instead that reading ended early, and no
// answer follows.
struct ParseError {
  int status;
};

// Parses the request head (request line and headers, without the blank line).
LoopbackServer::Request ParseHead(const std::string& head) {
  LoopbackServer::Request req;
  std::vector<std::string> lines;
  size_t pos = 0;
  // "<=" makes even an empty head yield one empty line, so lines.front() below is valid; that line
  // then fails the request-line check with 400.
  while (pos <= head.size()) {
    size_t eol = head.find('\n', pos);
    std::string line = head.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    if (eol == std::string::npos) {
      break;
    }
    pos = eol + 1;
  }
  const std::string& rl = lines.front();
  size_t sp1 = rl.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : rl.find(' ', sp1 + 1);
  // Demands exactly two spaces with a method before the first and a target between them. In "GET
  // /a?x=1 HTTP/1.1" sp1 is 3 and sp2 is 10; a doubled space gives 400.
  if (sp1 == 0 || sp2 == std::string::npos || sp2 == sp1 + 1 ||
      rl.find(' ', sp2 + 1) != std::string::npos) {
    throw ParseError{400};
  }
  req.method = rl.substr(0, sp1);
  req.target = rl.substr(sp1 + 1, sp2 - sp1 - 1);
  req.version = rl.substr(sp2 + 1);
  if (req.version.rfind("HTTP/", 0) != 0) {
    throw ParseError{400};
  }
  // Only the first "?" splits: "/a?x=1?y" has path "/a" and query "x=1?y". Without one, q is npos
  // and substr takes the whole target as the path.
  size_t q = req.target.find('?');
  req.path = req.target.substr(0, q);
  if (q != std::string::npos) {
    req.hasQuery = true;
    req.query = req.target.substr(q + 1);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      throw ParseError{400};
    }
    // Repeated names stay separate entries, which is what lets headerCount see duplicates.
    req.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
  }
  return req;
}

// Takes one CRLF-terminated line off the front of buf, reading more as needed.
bool TakeLine(Wire& wire, std::string& buf, std::string& line) {
  for (;;) {
    size_t eol = buf.find("\r\n");
    if (eol != std::string::npos) {
      line = buf.substr(0, eol);
      buf.erase(0, eol + 2);
      return true;
    }
    // The cap is tested only while no line end is found, so an endless line cannot grow the buffer
    // without bound. It ends like a lost connection, without an answer.
    if (buf.size() > kMaxHeadBytes || !wire.ReadMore(buf)) {
      return false;
    }
  }
}

bool TakeBytes(Wire& wire, std::string& buf, size_t n, std::string& out) {
  while (buf.size() < n) {
    if (!wire.ReadMore(buf)) {
      return false;
    }
  }
  // Appends rather than assigns, so successive chunks add up in req.body; surplus bytes stay in
  // buf for the next read.
  out.append(buf, 0, n);
  buf.erase(0, n);
  return true;
}

// Reads the body that follows the head; buf holds bytes already received.
bool ReadBody(Wire& wire, std::string& buf, LoopbackServer::Request& req) {
  // Chunked coding is tested first, so a Content-Length sent alongside it is not consulted.
  if (ContainsNoCase(req.header("Transfer-Encoding"), "chunked")) {
    for (;;) {
      std::string line;
      if (!TakeLine(wire, buf, line)) {
        return false;
      }
      size_t size = 0;
      size_t i = 0;
      // Stops at the first non-hex character, so a chunk extension is skipped: "1A;x=y" gives 1 *
      // 16 + 10 = 26. Testing the cap after each digit keeps size from overflowing however long
      // the number is.
      for (; i < line.size() && HexValue(line[i]) >= 0; ++i) {
        size = size * 16 + static_cast<size_t>(HexValue(line[i]));
        if (size > kMaxBodyBytes) {
          throw ParseError{413};
        }
      }
      if (i == 0) {
        throw ParseError{400};
      }
      if (size == 0) {
        // Trailers up to the empty line.
        do {
          // Trailers are read and dropped, not added to req.headers. For a plain "0" chunk the
          // first line taken here is already the empty one.
          if (!TakeLine(wire, buf, line)) {
            return false;
          }
        } while (!line.empty());
        return true;
      }
      // Caps the sum over all chunks; each chunk alone was checked above.
      if (req.body.size() + size > kMaxBodyBytes) {
        throw ParseError{413};
      }
      std::string crlf;
      if (!TakeBytes(wire, buf, size, req.body) || !TakeBytes(wire, buf, 2, crlf)) {
        return false;
      }
      if (crlf != "\r\n") {
        throw ParseError{400};
      }
    }
  }
  // With neither header the body is empty. Reading on until close would stall, since the client
  // keeps the connection open for its answer.
  if (!req.hasHeader("Content-Length")) {
    return true;
  }
  const std::string text = req.header("Content-Length");
  // The digit test refuses signs, which stoull would accept, and twelve digits at most keep it
  // from throwing out_of_range.
  if (text.empty() || text.size() > 12 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw ParseError{400};
  }
  const size_t length = static_cast<size_t>(std::stoull(text));
  if (length > kMaxBodyBytes) {
    throw ParseError{413};
  }
  return TakeBytes(wire, buf, length, req.body);
}

void SendReply(Wire& wire, const LoopbackServer::Request* req, const LoopbackServer::Reply& r) {
  using Fault = LoopbackServer::Fault;
  if (r.delay.count() > 0 && !wire.Hold(r.delay)) {
    return;
  }
  bool ownLength = false;
  bool ownConnection = false;
  bool ownLocation = false;
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  for (const auto& [name, value] : r.headers) {
    ownLength = ownLength || EqualsNoCase(name, "Content-Length");
    ownConnection = ownConnection || EqualsNoCase(name, "Connection");
    ownLocation = ownLocation || EqualsNoCase(name, "Location");
    head += name + ": " + value + "\r\n";
  }
  if (!r.location.empty() && !ownLocation) {
    head += "Location: " + r.location + "\r\n";
  }
  if (!ownLength && r.fault != Fault::NoLength) {
    const size_t declared = r.fault == Fault::WrongLength ? r.declaredLength : r.body.size();
    head += "Content-Length: " + std::to_string(declared) + "\r\n";
  }
  if (!ownConnection) {
    head += "Connection: close\r\n";
  }
  head += "\r\n";
  if (r.fault == Fault::Trickle && r.trickleHead) {
    const size_t piece = std::max<size_t>(r.faultAfter, 1);
    for (size_t at = 0; at < head.size(); at += piece) {
      if (at > 0 && !wire.Hold(r.trickleEvery)) {
        return;
      }
      if (!wire.SendAll(head.data() + at, std::min(piece, head.size() - at))) {
        return;
      }
    }
    if (!r.body.empty() && !wire.Hold(r.trickleEvery)) {
      return;
    }
  } else if (!wire.SendAll(head)) {
    return;
  }
  size_t bodyBytes = r.body.size();
  if (r.fault == Fault::CloseMidBody || r.fault == Fault::Stall) {
    bodyBytes = std::min(r.faultAfter, r.body.size());
  }
  if (req != nullptr && req->method == "HEAD") {
    bodyBytes = 0;
  }
  if (r.fault == Fault::Trickle) {
    const size_t piece = std::max<size_t>(r.faultAfter, 1);
    for (size_t at = 0; at < bodyBytes; at += piece) {
      if (at > 0 && !wire.Hold(r.trickleEvery)) {
        return;
      }
      if (!wire.SendAll(r.body.data() + at, std::min(piece, bodyBytes - at))) {
        return;
      }
    }
    return;
  }
  if (!wire.SendAll(r.body.data(), bodyBytes)) {
    return;
  }
  if (r.fault == Fault::Stall) {
    wire.Hold(r.stallLimit);
  }
}

}  // namespace

// One accepted client: its thread, and a flag that thread sets as its last act. Held by
// unique_ptr, so the address the thread keeps stays valid when the pointer moves into the list.
struct LoopbackServer::Connection {
  std::thread thread;
  std::atomic<bool> done{false};
};

// An absent header and an empty one both give "", so callers that must tell them apart ask
// hasHeader first, as ReadBody does.
std::string LoopbackServer::Request::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (EqualsNoCase(n, name)) {
      return v;
    }
  }
  return {};
}

bool LoopbackServer::Request::hasHeader(const std::string& name) const {
  return headerCount(name) > 0;
}

size_t LoopbackServer::Request::headerCount(const std::string& name) const {
  return static_cast<size_t>(std::count_if(
      headers.begin(), headers.end(), [&](const auto& h) { return EqualsNoCase(h.first, name); }));
}

LoopbackServer::Reply LoopbackServer::Reply::Page(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

LoopbackServer::Reply LoopbackServer::Reply::Redirect(int status, std::string location) {
  Reply r;
  r.status = status;
  // Set through location, not headers, so a "Location" added to headers by the test replaces it in
  // SendReply.
  r.location = std::move(location);
  r.body = "<html><body>Moved</body></html>";
  return r;
}

// With `after` at or beyond the body's size the client gets every byte, but the connection still
// stays open and silent.
LoopbackServer::Reply LoopbackServer::Reply::Stalled(std::string body, size_t after,
                                                     std::chrono::milliseconds limit) {
  Reply r = Page(200, std::move(body));
  r.fault = Fault::Stall;
  r.faultAfter = after;
  r.stallLimit = limit;
  return r;
}

LoopbackServer::Reply LoopbackServer::Reply::Dripping(int status, std::string body,
                                                      std::chrono::milliseconds every, bool head) {
  Reply r = Page(status, std::move(body));
  r.fault = Fault::Trickle;
  r.faultAfter = 1;
  r.trickleEvery = every;
  r.trickleHead = head;
  return r;
}

LoopbackServer::Reply LoopbackServer::Reply::CutShort(std::string body, size_t after) {
  Reply r = Page(200, std::move(body));
  r.fault = Fault::CloseMidBody;
  r.faultAfter = after;
  return r;
}

LoopbackServer::Reply LoopbackServer::Reply::WrongLength(std::string body, size_t declared) {
  Reply r = Page(200, std::move(body));
  r.fault = Fault::WrongLength;
  r.declaredLength = declared;
  return r;
}

namespace {
// Clients in tests talk to 127.0.0.1 only: a proxy from the environment must
// never carry them off the machine. Set before any test thread starts.
const bool kNoProxy = [] {
  ::setenv("NO_PROXY", "*", 1);
  ::setenv("no_proxy", "*", 1);
  return true;
}();
}  // namespace

// The destructor does not run when a constructor throws, so the Fd guards own the descriptors
// until the accept thread is running.
LoopbackServer::LoopbackServer() {
  (void)kNoProxy;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("LoopbackServer: pipe failed");
  }
  Fd wakeRead(pipeFds[0]);
  Fd wakeWrite(pipeFds[1]);

  // Non-blocking, so accept4 returns at once if the client has gone between poll and accept.
  Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.get() < 0) {
    throw std::runtime_error("LoopbackServer: socket failed");
  }
  int one = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers in parallel tests do not collide;
  // getsockname below reads back the choice.
  addr.sin_port = 0;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener.get(), 128) != 0) {
    throw std::runtime_error(std::string("LoopbackServer: bind/listen failed: ") +
                             std::strerror(errno));
  }
  socklen_t len = sizeof addr;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("LoopbackServer: getsockname failed");
  }
  port_ = ntohs(addr.sin_port);

  listenFd_ = listener.get();
  wakeRead_ = wakeRead.get();
  wakeWrite_ = wakeWrite.get();
  // The descriptors are set before the thread starts, which reads them;
  // connections made from here on wait in the backlog until it runs. Should
  // the thread fail to start, the guards still close them.
  acceptThread_ = std::thread([this] { acceptLoop(); });
  listener.release();
  wakeRead.release();
  wakeWrite.release();
}

// The order matters: signal, join, then close. acceptLoop joins the connection threads before it
// returns, so by the time the descriptors are closed no thread polls them.
LoopbackServer::~LoopbackServer() {
  const char byte = 1;
  // The byte is never read back, so every poller sees the pipe readable.
  while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
  }
  if (acceptThread_.joinable()) {
    acceptThread_.join();
  }
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

std::string LoopbackServer::hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string LoopbackServer::url(const std::string& pathAndQuery) const {
  return "http://" + hostPort() + pathAndQuery;
}

void LoopbackServer::Serve(const std::string& path, Reply reply) {
  // Wraps the fixed reply in a handler that returns a copy per request, so both kinds of fixture
  // share one route table.
  Serve(path, Handler([reply = std::move(reply)](const Request&) { return reply; }));
}

void LoopbackServer::Serve(const std::string& path, Handler handler) {
  // Shared because a connection copies the pointer under the lock and calls it later: replacing or
  // removing the path meanwhile leaves a running handler alive.
  auto shared = std::make_shared<const Handler>(std::move(handler));
  ostrel_platform::MutexLock lock(mu_);
  routes_[path] = std::move(shared);
}

void LoopbackServer::Remove(const std::string& path) {
  ostrel_platform::MutexLock lock(mu_);
  routes_.erase(path);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
  ostrel_platform::MutexLock lock(mu_);
  return requests_;
}

size_t LoopbackServer::requestCount() const {
  ostrel_platform::MutexLock lock(mu_);
  return requests_.size();
}

bool LoopbackServer::waitForRequests(size_t n, std::chrono::milliseconds timeout) const {
  ostrel_platform::MutexLock lock(mu_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Rechecks the count after each wake-up, as a wait may end without a new request. With n of 0 it
  // returns true at once.
  while (requests_.size() < n)
    if (!lock.WaitUntil(requestArrived_, deadline)) break;
  return requests_.size() >= n;
}

void LoopbackServer::clearRequests() {
  ostrel_platform::MutexLock lock(mu_);
  // waitForRequests counts from zero again after this, not from the server's start.
  requests_.clear();
}

void LoopbackServer::serveConnection(int fd) {
  Wire wire(fd, wakeRead_);
  std::string buf;
  size_t headEnd = std::string::npos;
  // Searches the whole buffer after each read, so a blank line split across two reads is still
  // found.
  while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
    if (buf.size() > kMaxHeadBytes) {
      SendReply(wire, nullptr, Reply::Page(431, "request head too large"));
      wire.Finish();
      return;
    }
    if (!wire.ReadMore(buf)) {
      return;  // the client left (or never spoke) before a whole head
    }
  }
  Request req;
  try {
    req = ParseHead(buf.substr(0, headEnd));
    // Drops the head and its four-byte terminator; what remains is the start of the body.
    buf.erase(0, headEnd + 4);
    // Must go out before ReadBody: a client that sent Expect may hold its body back until it sees
    // this line.
    if (req.version == "HTTP/1.1" && EqualsNoCase(req.header("Expect"), "100-continue") &&
        !wire.SendAll(std::string("HTTP/1.1 100 Continue\r\n\r\n"))) {
      return;
    }
    if (!ReadBody(wire, buf, req)) {
      return;
    }
  } catch (const ParseError& e) {
    SendReply(wire, nullptr, Reply::Page(e.status, "malformed request"));
    wire.Finish();
    return;
  }

  std::shared_ptr<const Handler> handler;
  {
    ostrel_platform::MutexLock lock(mu_);
    // Stored before the answer, so a client that has its reply finds its request recorded, even
    // one that gets 404 for want of a route. A copy, because the handler and SendReply still need
    // req.
    requests_.push_back(req);
    auto it = routes_.find(req.path);
    if (it != routes_.end()) {
      handler = it->second;
    }
  }
  requestArrived_.notify_all();

  Reply reply;
  if (!handler) {
    reply = Reply::Page(404, "<html><body>404 Not Found</body></html>");
  } else {
    // An exception leaving the thread's function would end the whole test process, so the client
    // gets its text in a 500 instead.
    try {
      reply = (*handler)(req);
    } catch (const std::exception& e) {
      reply = Reply::Page(500, std::string("fixture threw: ") + e.what());
    }
  }
  SendReply(wire, &req, reply);
  wire.Finish();
}

void LoopbackServer::reapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    // The acquire load pairs with the thread's release store. After it only the thread's exit
    // remains, so the join is short; it must precede erase, as destroying a joinable std::thread
    // terminates the process.
    if ((*it)->done.load(std::memory_order_acquire)) {
      (*it)->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void LoopbackServer::acceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // The one-second timeout lets finished threads be reaped even when no new client arrives.
    int r = ::poll(p, 2, 1000);
    if (r < 0 && errno != EINTR) {
      break;
    }
    // An interrupted poll leaves revents at the zeros set above, so EINTR passes here and goes
    // round again.
    if (p[1].revents != 0) {
      break;
    }
    reapFinished();
    if (r <= 0 || !(p[0].revents & POLLIN)) {
      continue;
    }
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    // TCP_NODELAY sends small writes at once; otherwise the pieces of a Trickle could be held back
    // and merged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto conn = std::make_unique<Connection>();
    Connection* raw = conn.get();
    try {
      // The thread owns fd from here and closes it.
      conn->thread = std::thread([this, raw, fd] {
        {
          // The inner scope closes the socket before done is set, so a reaped connection has no
          // descriptor left open.
          Fd owned(fd);
          serveConnection(owned.get());
        }
        raw->done.store(true, std::memory_order_release);
      });
    } catch (const std::system_error&) {
      ::close(fd);
      // The thread never started, so no Fd took the descriptor and the close above is the only
      // one.
      continue;
    }
    connections_.push_back(std::move(conn));
  }
  // Every connection sees the stop pipe and ends its waits.
  for (auto& conn : connections_) {
    // Also waits for handlers still running, which the stop pipe does not interrupt.
    conn->thread.join();
  }
  connections_.clear();
}

}  // namespace ostrel_test
