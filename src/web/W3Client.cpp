/*
 * Runs one HTTP exchange over three nested WinINet handles: session, connection and request.
 * Connect(url) splits the text and calls the virtual Connect, which opens the first two; Request
 * picks a GET, form POST or multipart POST, which opens the third, sets headers and cookies and
 * sends; Response then reads the body in chunks. The Request* operations throw on failure, and
 * Request turns that into false and closes the request handle. Cookies and arguments belong
 * between Connect and Request, because connecting clears them.
 */
#include "web/W3Client.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"

namespace {

// The text has two dashes of its own and the delimiter lines add two more, so each of those lines
// starts with four.
constexpr const char* kBoundary = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
// 13 characters, a length the three requests pass as a literal; change both together. The same
// holds for the 49 of kFormContentType.
constexpr wchar_t kAcceptHeader[] = L"Accept: */*\r\n";
constexpr wchar_t kFormContentType[] = L"Content-Type: application/x-www-form-urlencoded\r\n";

// Narrow texts reach WinINet widened with the thread's ANSI code page.
std::wstring Widen(const char* text) { return CCodeOperation::s2ws(text ? text : ""); }
std::wstring Widen(const std::string& text) { return CCodeOperation::s2ws(text); }

void CheckField(const std::string& part) {
  if (part.size() > W3Client::kUrlFieldBytes) throw "connect failed...";
}

}  // namespace

W3Client::W3Client() = default;

W3Client::~W3Client() { Close(); }

bool W3Client::Connect(const char* host, int port, const char* user, const char* password,
                       int protocol, const char* agent) {
  // A client connects once; a second connect must not strand the first handles.
  Close();
  // INTERNET_PORT has 16 bits, so without this check 65616 would be narrowed to port 80.
  if (port < 0 || port > 65535) throw "connect failed...";

  const std::wstring agentW = Widen(agent);
  m_hOpen = InternetOpenW(agentW.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!m_hOpen) throw "open internet failed...";

  // These wide copies must live until InternetConnectW returns, since the argument pointers below
  // point into them.
  const std::wstring hostW = Widen(host);
  const std::wstring userW = Widen(user);
  const std::wstring passwordW = Widen(password);
  // Widen turns null into an empty text, so the original pointer is tested to keep "no user" apart
  // from an empty name.
  LPCWSTR userArg = user ? userW.c_str() : nullptr;
  LPCWSTR passwordArg = password ? passwordW.c_str() : nullptr;
  int usedPort = 0;
  switch (protocol) {
    case ProtocolFtp:
      usedPort = port ? port : INTERNET_DEFAULT_FTP_PORT;
      m_hConnection = InternetConnectW(m_hOpen, hostW.c_str(), static_cast<INTERNET_PORT>(usedPort),
                                       userArg, passwordArg, INTERNET_SERVICE_FTP,
                                       INTERNET_FLAG_PASSIVE, 0);
      break;
    case ProtocolHttp:
      usedPort = port ? port : INTERNET_DEFAULT_HTTP_PORT;
      m_hConnection = InternetConnectW(m_hOpen, hostW.c_str(), static_cast<INTERNET_PORT>(usedPort),
                                       userArg, passwordArg, INTERNET_SERVICE_HTTP, 0, 0);
      break;
    case ProtocolHttps:
      usedPort = port ? port : INTERNET_DEFAULT_HTTPS_PORT;
      // HTTPS opens the same service type as HTTP; encryption is switched on for each request by
      // INTERNET_FLAG_SECURE.
      m_hConnection = InternetConnectW(m_hOpen, hostW.c_str(), static_cast<INTERNET_PORT>(usedPort),
                                       userArg, passwordArg, INTERNET_SERVICE_HTTP, 0, 0);
      break;
    default:
      throw "connect failed...";
  }
  if (!m_hConnection) throw "connect failed...";
  if (InternetAttemptConnect(0) != ERROR_SUCCESS) throw "connect failed...";

  // Recorded only once everything above has succeeded; SetCookies later builds its address from
  // the host, port and protocol.
  m_host = host ? host : "";
  m_port = usedPort;
  m_protocol = protocol;
  if (user) m_user = user;
  if (password) m_password = password;
  // rawPostData and allowRedirect are not reset, so they may be set before connecting, as W3CHttp
  // does.
  m_cookies.clear();
  m_arguments.clear();
  return true;
}

bool W3Client::Connect(const char* url) {
  const std::string text = url ? url : "";
  std::string scheme = "http";
  size_t pos = 0;
  const size_t colon = text.find(':');
  // The slash is what marks a scheme: in "h:80/x" an "8" follows the colon, so "h:80" stays host
  // and port.
  if (colon != std::string::npos && colon + 1 < text.size() && text[colon + 1] == '/') {
    scheme = text.substr(0, colon);
    // For "http:/" the skip would give 7 in a text of 6 characters; the clamp keeps substr and
    // find within the text.
    pos = std::min(colon + 3, text.size());
  }
  // The authority ends at the first "/": an at sign or colon in the path
  // belongs to the path.
  const size_t slash = text.find('/', pos);
  std::string authority =
      text.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
  const std::string path = slash == std::string::npos ? "/" : text.substr(slash);

  std::string user, password;
  const size_t at = authority.find('@');
  if (at != std::string::npos) {
    const std::string userInfo = authority.substr(0, at);
    const size_t split = userInfo.find(':');
    // Without a colon split is npos, and substr then takes the whole text as the user. "u:p@h:81"
    // gives user "u", password "p" and authority "h:81".
    user = userInfo.substr(0, split);
    if (split != std::string::npos) password = userInfo.substr(split + 1);
    authority.erase(0, at + 1);
  }
  CheckField(scheme);
  CheckField(user);
  CheckField(password);
  CheckField(authority);
  CheckField(path);

  std::string host = authority;
  int port = 0;
  const size_t portColon = authority.find(':');
  if (portColon != std::string::npos) {
    host = authority.substr(0, portColon);
    for (size_t i = portColon + 1; i < authority.size(); ++i) {
      const char c = authority[i];
      // Digits count up to the first other character, so "h:80x" means port 80; "h:" leaves 0,
      // which the virtual Connect replaces with the protocol's default.
      if (c < '0' || c > '9') break;
      port = port * 10 + (c - '0');
      // Tested after every digit, so port never passes 655359 and the int cannot overflow however
      // many digits follow.
      if (port > 65535) throw "connect failed...";
    }
  } else if (CStrOperation::CompareUnCase(scheme, std::string("https")) == 0) {
    port = INTERNET_DEFAULT_HTTPS_PORT;
  } else if (CStrOperation::CompareUnCase(scheme, std::string("ftp")) == 0) {
    port = INTERNET_DEFAULT_FTP_PORT;
  } else {
    port = INTERNET_DEFAULT_HTTP_PORT;
  }

  // The protocol goes by prefix, so "httpsx" is HTTPS (on port 80, above).
  const std::string lower = CStrOperation::toLower(scheme);
  // Stays -1 for an unknown scheme, which the virtual Connect refuses in its default branch.
  int protocol = -1;
  // "https" has to be tested before "http", which is a prefix of it.
  if (CStrOperation::startsWith(lower, "https")) {
    protocol = ProtocolHttps;
  } else if (CStrOperation::startsWith(lower, "http")) {
    protocol = ProtocolHttp;
  } else if (CStrOperation::startsWith(lower, "ftp")) {
    protocol = ProtocolFtp;
  }

  m_path = path;
  // An empty user or password is passed as null, meaning none.
  return Connect(host.c_str(), port, user.empty() ? nullptr : user.c_str(),
                 password.empty() ? nullptr : password.c_str(), protocol, kAgent);
}

bool W3Client::Request(const char* path, int kind) {
  CloseRequest();  // one request at a time: an earlier handle is not stranded
  m_responseFailed = false;
  try {
    bool ok = false;
    switch (kind) {
      case RequestGetKind:
        ok = RequestGet(path, nullptr);
        break;
      case RequestPostKind:
        ok = RequestPost(path, nullptr);
        break;
      case RequestPostMultiPartsFormDataKind:
        ok = RequestPostMultiPartsFormData(path, nullptr);
        break;
      default:
        CloseRequest();
        return false;
    }
    if (ok) {
      // The path is replaced only after a successful send; a failed request leaves the earlier
      // one.
      m_path = path ? path : "";
      return true;
    }
  } catch (...) {
    // Every failure inside a request ends here, as the contract says.
  }
  CloseRequest();
  return false;
}

int W3Client::Response(char* buffer) {
  try {
    if (!m_hRequest) throw "connection failed...";
    DWORD read = 0;
    if (!InternetReadFile(m_hRequest, buffer, static_cast<DWORD>(kResponseChunk), &read)) {
      throw "response failed...";
    }
    // Success with zero bytes is WinINet's sign for the end of the body; the handle then stays
    // open until Close or the next Request.
    return static_cast<int>(read);
  } catch (...) {
    // Must be worked out before CloseRequest sets the handle to null: a read that failed on an
    // open request gives true, a call without a request gives false.
    m_responseFailed = m_hRequest != nullptr;
    CloseRequest();
    return 0;
  }
}

int W3Client::Response(unsigned char* buffer) { return Response(reinterpret_cast<char*>(buffer)); }

void W3Client::Close() {
  CloseRequest();
  if (m_hConnection) {
    InternetCloseHandle(m_hConnection);
    m_hConnection = nullptr;
  }
  if (m_hOpen) {
    InternetCloseHandle(m_hOpen);
    m_hOpen = nullptr;
  }
}

// Setting the handle to null makes a repeated call do nothing, which Close, the destructor and the
// failure paths rely on.
void W3Client::CloseRequest() {
  if (m_hRequest) {
    InternetCloseHandle(m_hRequest);
    m_hRequest = nullptr;
  }
}

HINTERNET W3Client::OpenRequest(const char* verb, const char* path, const char* referrer,
                                DWORD flags) {
  const std::wstring verbW = Widen(verb);
  const std::wstring pathW = Widen(path);
  const std::wstring referrerW = Widen(referrer);
  // WinINet reads this list up to the null entry, so the terminator must stay.
  LPCWSTR acceptTypes[] = {L"*/*", nullptr};
  return HttpOpenRequestW(m_hConnection, verbW.c_str(), pathW.c_str(), L"HTTP/1.0",
                          referrer ? referrerW.c_str() : nullptr, acceptTypes, flags, 0);
}

void W3Client::SetCookies(const char* path) {
  if (m_cookies.empty()) return;
  std::string url;
  if (m_protocol == ProtocolHttp) {
    url = "http://";
  } else if (m_protocol == ProtocolHttps) {
    url = "https://";
  }
  url += m_host;
  const bool defaultPort = (m_protocol == ProtocolHttp && m_port == INTERNET_DEFAULT_HTTP_PORT) ||
                           (m_protocol == ProtocolHttps && m_port == INTERNET_DEFAULT_HTTPS_PORT);
  if (!defaultPort) url += ":" + std::to_string(m_port);
  url += path ? path : "";
  const std::wstring urlW = Widen(url);
  for (const auto& cookie : m_cookies) {
    if (!InternetSetCookieW(urlW.c_str(), Widen(cookie.name).c_str(), Widen(cookie.value).c_str())) {
      throw "add cookie failed...";
    }
  }
}

bool W3Client::RequestGet(const char* path, const char* referrer) {
  return RequestGet(m_hRequest, path, referrer);
}

bool W3Client::RequestGet(HINTERNET& request, const char* path, const char* referrer) {
  if (!m_hConnection) throw "handle not opened...";
  DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE;
  if (m_protocol == ProtocolHttps) flags |= INTERNET_FLAG_SECURE;
  // With redirects off, the redirect answer itself is what Response reads.
  if (!allowRedirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
  // Stored in the caller's variable before any later step can throw, so whoever owns that variable
  // can still close the handle.
  request = OpenRequest("GET", path, referrer, flags);
  if (!request) throw "request failed...";
  if (!HttpAddRequestHeadersW(request, kAcceptHeader, 13, HTTP_ADDREQ_FLAG_REPLACE)) {
    throw "additional header failed...";
  }
  SetCookies(path);
  if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) throw "request failed...";
  return true;
}

bool W3Client::RequestPost(const char* path, const char* referrer) {
  return RequestPost(m_hRequest, path, referrer);
}

bool W3Client::RequestPost(HINTERNET& request, const char* path, const char* referrer) {
  if (!m_hConnection) throw "handle not opened...";
  // allowRedirect is not consulted for either kind of POST.
  DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                INTERNET_FLAG_FORMS_SUBMIT;
  if (m_protocol == ProtocolHttps) flags |= INTERNET_FLAG_SECURE;
  request = OpenRequest("POST", path, referrer, flags);
  if (!request) throw "request failed...";
  if (!HttpAddRequestHeadersW(request, kAcceptHeader, 13, HTTP_ADDREQ_FLAG_REPLACE)) {
    throw "additional header failed...";
  }
  SetCookies(path);

  const size_t length = GetPostDataLength();
  // Leaves room for the extra byte below and keeps the cast to DWORD from cutting the length.
  if (length > std::numeric_limits<DWORD>::max() - 1) throw "request failed...";
  // The extra byte gives the send a real buffer even when the body is empty.
  std::vector<char> block(length + 1, '\0');  // freed on every path
  GetPostData(block.data());
  if (!HttpSendRequestW(request, kFormContentType, 49, block.data(), static_cast<DWORD>(length))) {
    // The answer to a redirected POST is still there to be read.
    if (GetLastError() != ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION) throw "request failed...";
  }
  return true;
}

bool W3Client::RequestPostMultiPartsFormData(const char* path, const char* referrer) {
  return RequestPostMultiPartsFormData(m_hRequest, path, referrer);
}

// Builds the whole body in memory before sending, because its exact size goes into Content-Length;
// files therefore cost their full size in memory. The send has three steps: HttpSendRequestExW
// opens it, InternetWriteFile passes the body and HttpEndRequestW completes it.
bool W3Client::RequestPostMultiPartsFormData(HINTERNET& request, const char* path,
                                             const char* referrer) {
  if (!m_hConnection) throw "handle not opened...";
  DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                INTERNET_FLAG_FORMS_SUBMIT;
  if (m_protocol == ProtocolHttps) flags |= INTERNET_FLAG_SECURE;
  request = OpenRequest("POST", path, referrer, flags);
  if (!request) throw "request failed";
  if (!HttpAddRequestHeadersW(request, kAcceptHeader, 13, HTTP_ADDREQ_FLAG_REPLACE)) {
    throw "request failed";
  }
  const std::wstring contentType =
      Widen(std::string("Content-Type: multipart/form-data; boundary=") + kBoundary + "\r\n");
  // ADD together with REPLACE sets the header whether or not the request already has one.
  if (!HttpAddRequestHeadersW(request, contentType.c_str(), static_cast<DWORD>(contentType.size()),
                              HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
    throw "request failed";
  }
  SetCookies(path);

  std::string body;
  for (const auto& arg : m_arguments) {
    body += "--";
    body += kBoundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += arg.name;
    if (arg.isFile) {
      body += "\"; filename=\"";
      // The path is sent as the file name just as it was given, directories included.
      body += arg.value;
      body += "\"\r\n\r\n";
      std::ifstream file(arg.value, std::ios::binary);
      // Nothing has been sent yet, so an unreadable file gives up the whole request.
      if (!file) throw "request failed";
      body.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      if (file.bad()) throw "request failed";
      body += "\r\n";
    } else {
      body += "\"\r\n\r\n";
      body += arg.value;
      body += "\r\n";
    }
  }
  // The two dashes after the boundary mark the end of the last part; with no arguments this line
  // is the entire body.
  body += "--";
  body += kBoundary;
  body += "--\r\n";
  // Also guarantees that the DWORD casts below keep the full size.
  if (body.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw "request failed";

  const std::wstring contentLength = Widen("Content-Length: " + std::to_string(body.size()) + "\r\n");
  if (!HttpAddRequestHeadersW(request, contentLength.c_str(),
                              static_cast<DWORD>(contentLength.size()),
                              HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
    throw "request failed";
  }
  INTERNET_BUFFERSW buffers{};
  // WinINet requires the structure's size; the other fields stay zero, so no body bytes go out
  // with the headers.
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  if (!HttpSendRequestExW(request, &buffers, nullptr, 0, 0)) throw "request failed";
  DWORD written = 0;
  // A short write is a failure too, since the server was promised Content-Length bytes.
  if (!InternetWriteFile(request, body.data(), static_cast<DWORD>(body.size()), &written) ||
      written != body.size()) {
    throw "request failed";
  }
  // Has to complete the request before Response may read the answer.
  if (!HttpEndRequestW(request, nullptr, 0, 0)) throw "request failed";
  return true;
}

size_t W3Client::GetPostDataLength() const {
  if (!rawPostData.empty()) return rawPostData.size();
  // Without this the subtraction below would wrap round from 0 to a huge size.
  if (m_arguments.empty()) return 0;
  size_t length = 0;
  // The 2 stands for "=" and "&", and the last pair has no "&". For a=1 and bc=23 that is 4 + 6 -
  // 1 = 9, the length of "a=1&bc=23".
  for (const auto& arg : m_arguments) length += arg.name.size() + arg.value.size() + 2;
  return length - 1;
}

// Must write exactly what GetPostDataLength counts, with the same precedence for rawPostData,
// because the caller sizes its buffer by that number. No terminator is written.
void W3Client::GetPostData(char* out) const {
  if (!rawPostData.empty()) {
    std::memcpy(out, rawPostData.data(), rawPostData.size());
    return;
  }
  bool first = true;
  for (const auto& arg : m_arguments) {
    if (!first) *out++ = '&';
    first = false;
    std::memcpy(out, arg.name.data(), arg.name.size());
    out += arg.name.size();
    *out++ = '=';
    std::memcpy(out, arg.value.data(), arg.value.size());
    out += arg.value.size();
  }
}
