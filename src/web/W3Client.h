// The module's own HTTP client over WinINet: one object serves one request.
//
// Use: Connect(url) (or the virtual Connect), Request(path, kind), Response()
// until it gives 0, then Close(). Connect and the Request* operations report
// failure by throwing a const char* text ("connect failed...", ...); Request
// and Response catch their own and answer false / 0, so only Connect's throw
// reaches a caller, who closes the handles and goes on with nothing.
//
// One thread at a time per object; nothing is shared between objects.
// The destructor closes any handle still open (Close is idempotent).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win32/WinInet.h"

class W3Client {
 public:
  enum Protocol { ProtocolFtp = 0, ProtocolHttp = 1, ProtocolHttps = 2 };
  enum RequestKind { RequestGetKind = 0, RequestPostKind = 1, RequestPostMultiPartsFormDataKind = 2 };

  // Response() reads at most this many bytes into a buffer at least as large.
  static constexpr size_t kResponseChunk = 1024;
  // Each part of the text given to Connect(url) holds at most this many bytes;
  // a longer part fails the connect instead of being cut.
  static constexpr size_t kUrlFieldBytes = 1023;
  static constexpr const char* kAgent = "Mozilla/4.0 (compatible; )";

  struct PostArgument {
    std::string name;
    std::string value;  // the value, or a file's path when isFile
    bool isFile = false;
  };

  struct Cookie {
    std::string name;
    std::string value;
  };

  W3Client();
  virtual ~W3Client();

  W3Client(const W3Client&) = delete;
  W3Client& operator=(const W3Client&) = delete;

  // Opens the internet and connection handles. user and password may be null
  // (none); port 0 means the protocol's own port. Throws on failure, leaving
  // whatever handle it did open for Close().
  virtual bool Connect(const char* host, int port, const char* user, const char* password,
                       int protocol, const char* agent);

  // The three requests, each opening a request handle and sending. The first
  // form keeps the handle in m_hRequest; the second writes it to the caller's
  // variable, which the caller closes (also after a throw, when it is set).
  // referrer may be null.
  virtual bool RequestPostMultiPartsFormData(const char* path, const char* referrer);
  virtual bool RequestPostMultiPartsFormData(HINTERNET& request, const char* path,
                                             const char* referrer);
  virtual bool RequestPost(const char* path, const char* referrer);
  virtual bool RequestPost(HINTERNET& request, const char* path, const char* referrer);
  virtual bool RequestGet(const char* path, const char* referrer);
  virtual bool RequestGet(HINTERNET& request, const char* path, const char* referrer);

  // Splits "[scheme://][user[:password]@]host[:port][/path]" and connects
  // with kAgent. The scheme is the text before the first ":" when a "/"
  // follows it (then three characters are skipped), else http; its protocol
  // is taken by prefix ("https", "http", "ftp", in that order), while the
  // default port needs the exact name, so "httpsx" is HTTPS on port 80.
  // Callers pass host names with an optional port. Throws "connect failed..."
  // for any other scheme, a port past 65535 or a part longer than
  // kUrlFieldBytes, and passes on the virtual Connect's throw.
  bool Connect(const char* url);
  bool Connect(const std::string& url) { return Connect(url.c_str()); }
  // kind: a RequestKind. Never throws; on false the request handle is closed.
  bool Request(const char* path, int kind);
  bool Request(const std::string& path, int kind) { return Request(path.c_str(), kind); }
  // The next piece of the answer body, at most kResponseChunk bytes; 0 at the
  // end and on every failure (the request handle is then closed).
  int Response(char* buffer);
  int Response(unsigned char* buffer);
  // True once a Response of the current request failed (a body cut short, a
  // stalled or reset connection), as opposed to the body's end; cleared by
  // the next Request.
  bool ResponseFailed() const { return m_responseFailed; }
  // Closes the request, connection and internet handles, in that order, each
  // only when open, and sets each to null.
  void Close();

  // The body a POST sends: rawPostData, or else the arguments as
  // name=value pairs joined by "&" (not encoded).
  size_t GetPostDataLength() const;
  void GetPostData(char* out) const;  // writes GetPostDataLength() bytes

  HINTERNET m_hOpen = nullptr;
  HINTERNET m_hConnection = nullptr;
  HINTERNET m_hRequest = nullptr;
  std::string m_host;
  std::string m_user;
  std::string m_password;
  std::string m_path;
  std::string rawPostData;
  int m_port = 0;
  int m_protocol = ProtocolHttp;
  std::vector<PostArgument> m_arguments;
  std::vector<Cookie> m_cookies;
  bool allowRedirect = true;

 private:
  bool m_responseFailed = false;
  void CloseRequest();
  HINTERNET OpenRequest(const char* verb, const char* path, const char* referrer, DWORD flags);
  void SetCookies(const char* path);
};
