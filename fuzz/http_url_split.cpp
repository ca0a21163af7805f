// The HTTP client's URL split over arbitrary text. Connecting only opens
// handles (the WinINet layer resolves and connects at the first send, and no
// request is made here), so nothing leaves the process. Where the text is
// unambiguous ("scheme://..." with a letters-only scheme, or no ":/" at all)
// the handle's recorded host, port, user and password and the kept path are
// checked against the documented form; every text must leave no handle open
// after Close, and failures must be the documented const char* throw.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "web/W3Client.h"
#include "win32/WinInet.h"

namespace {

using ostrel_fuzz::Require;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const std::string& a, const char* b) {
  const std::string lb(b);
  if (a.size() != lb.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != lb[i]) return false;
  return true;
}

bool StartsNoCase(const std::string& a, const char* b) {
  const std::string lb(b);
  return a.size() >= lb.size() && EqualsNoCase(a.substr(0, lb.size()), b);
}

struct Expected {
  bool fails = false;
  std::string host, user, password, path;
  bool hasUser = false, hasPassword = false;
  int port = 0;
  int protocol = W3Client::ProtocolHttp;
};

// The documented split, for the texts it reads without doubt. nullopt when
// the text is outside that set (an odd ":/" inside, or a scheme that only
// begins with a known one).
std::optional<Expected> Split(const std::string& text) {
  Expected e;
  std::string scheme = "http";
  size_t pos = 0;
  size_t letters = 0;
  while (letters < text.size() && ((text[letters] | 0x20) >= 'a' && (text[letters] | 0x20) <= 'z'))
    ++letters;
  if (text.compare(letters, 3, "://") == 0) {
    scheme = text.substr(0, letters);
    pos = letters + 3;
  } else if (text.find(":/") != std::string::npos) {
    return std::nullopt;
  }
  if (EqualsNoCase(scheme, "http")) {
    e.protocol = W3Client::ProtocolHttp;
  } else if (EqualsNoCase(scheme, "https")) {
    e.protocol = W3Client::ProtocolHttps;
  } else if (EqualsNoCase(scheme, "ftp")) {
    e.protocol = W3Client::ProtocolFtp;
  } else if (StartsNoCase(scheme, "http") || StartsNoCase(scheme, "ftp")) {
    return std::nullopt;
  } else {
    e.fails = true;
  }

  const size_t slash = text.find('/', pos);
  std::string authority = text.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
  e.path = slash == std::string::npos ? "/" : text.substr(slash);
  if (const size_t at = authority.find('@'); at != std::string::npos) {
    const std::string info = authority.substr(0, at);
    const size_t colon = info.find(':');
    e.user = info.substr(0, colon);
    if (colon != std::string::npos) e.password = info.substr(colon + 1);
    authority.erase(0, at + 1);
  }
  for (const std::string* part : {&scheme, &e.user, &e.password, &authority, &e.path})
    if (part->size() > W3Client::kUrlFieldBytes) e.fails = true;

  e.host = authority;
  if (const size_t colon = authority.find(':'); colon != std::string::npos) {
    e.host = authority.substr(0, colon);
    for (size_t i = colon + 1; i < authority.size() && authority[i] >= '0' && authority[i] <= '9'; ++i) {
      e.port = e.port * 10 + (authority[i] - '0');
      if (e.port > 65535) {
        e.fails = true;
        break;
      }
    }
  }
  if (e.port == 0) {
    e.port = e.protocol == W3Client::ProtocolFtp     ? INTERNET_DEFAULT_FTP_PORT
             : e.protocol == W3Client::ProtocolHttps ? INTERNET_DEFAULT_HTTPS_PORT
                                                     : INTERNET_DEFAULT_HTTP_PORT;
  }
  if (e.host.empty()) e.fails = true;  // the connection needs a server name
  e.hasUser = !e.user.empty();
  e.hasPassword = !e.password.empty();
  return e;
}

void CheckConnected(const W3Client& client, const Expected& e) {
  ostrel_platform::WinInetConnectRecord rec;
  Require(ostrel_platform::WinInetConnectInfo(client.m_hConnection, &rec));
  Require(rec.serverName == CCodeOperation::s2ws(e.host));
  Require(rec.port == e.port);
  Require(rec.hasUser == e.hasUser && rec.hasPassword == e.hasPassword);
  if (e.hasUser) Require(rec.userName == CCodeOperation::s2ws(e.user));
  if (e.hasPassword) Require(rec.password == CCodeOperation::s2ws(e.password));
  Require(rec.service == (e.protocol == W3Client::ProtocolFtp ? INTERNET_SERVICE_FTP
                                                              : INTERNET_SERVICE_HTTP));
  Require(client.m_path == e.path);
  Require(client.m_host == e.host);
  Require(client.m_protocol == e.protocol);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Connect takes a C string: the text ends at the first NUL.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));

  const size_t openBefore = ostrel_platform::WinInetOpenHandleCount();
  const std::optional<Expected> expected = Split(text);
  {
    W3Client client;
    bool connected = false;
    try {
      connected = client.Connect(text);
    } catch (const char* error) {
      Require(error != nullptr);
    }
    if (connected) {
      Require(!client.m_path.empty() && client.m_path[0] == '/');
      Require(client.m_host.size() <= W3Client::kUrlFieldBytes);
      Require(client.m_port > 0 && client.m_port <= 65535);
    }
    if (expected) {
      Require(connected == !expected->fails);
      if (connected) CheckConnected(client, *expected);
    }
    // A second connect on the same object must not strand the first handles.
    try {
      (void)client.Connect(text);
    } catch (const char*) {
    }
    client.Close();
    Require(!client.m_hOpen && !client.m_hConnection && !client.m_hRequest);
  }
  Require(ostrel_platform::WinInetOpenHandleCount() == openBefore);
  return 0;
}
