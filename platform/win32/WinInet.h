// The HTTP client subset of WinINet, over libcurl.
//
// Covers: InternetOpenW, InternetConnectW, InternetAttemptConnect,
// HttpOpenRequestW, HttpAddRequestHeadersW, HttpSendRequestW,
// HttpSendRequestExW, InternetWriteFile, HttpEndRequestW, InternetReadFile,
// InternetCloseHandle, InternetSetCookieW, InternetGetCookieW, and
// GetLastError/SetLastError (per thread) with the WinINet error numbers below.
// Synchronous only: no status callbacks, no asynchronous mode, no cache.
//
// Schemes: http and https only. A connection for the FTP service is accepted
// and remembered (see the test records below) but opening a request on it
// fails with ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
//
// The request on the wire:
//   <verb> <object> <version>       object as given ("/" when null or empty;
//                                    bytes below 0x21, 0x7F, 0x80 and up and
//                                    '#' are sent %XX-escaped); version 1.0
//                                    when "HTTP/1.0" is asked, else 1.1
//   Host: host[:port]               port left out when it is the scheme's own
//   Accept: ...                     the accept types joined by ", "; none
//                                    when no types and no Accept header added
//   Referer: ...                    when a referrer is given
//   User-Agent: ...                 InternetOpenW's agent, when not empty
//   <headers added with HttpAddRequestHeadersW, in order>
//   <headers given to the send>
//   Content-Length: n               for every verb but GET and HEAD, and for
//                                    any request carrying a body; always the
//                                    number of body bytes actually sent
// plus Cookie for cookies set with InternetSetCookieW that match the host and
// path (and, for secure cookies, https). Nothing else: no Expect, no
// Connection, no Accept-Encoding, no Content-Type unless a caller gives one.
// INTERNET_FLAG_NO_CACHE_WRITE, INTERNET_FLAG_KEEP_CONNECTION and
// INTERNET_FLAG_FORMS_SUBMIT have no effect on the wire (there is no cache and
// every request has a connection of its own).
//
// Redirects: a GET or HEAD without a body follows up to 10 redirects (http and
// https only) unless INTERNET_FLAG_NO_AUTO_REDIRECT is set, in which case the
// 3xx answer is the answer. Any other request is never redirected: when it is
// answered 301, 302, 303, 307 or 308 with a Location, the send fails with
// ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION and the 3xx answer's body stays
// readable with InternetReadFile, as the original reports a POST whose answer
// would need the user's confirmation to follow. With
// INTERNET_FLAG_NO_AUTO_REDIRECT set such an answer is returned plainly.
//
// Streaming: the send returns once the final answer's headers have arrived;
// InternetReadFile then drives the transfer only while the caller asks for
// more than has arrived, so at most about one socket read's worth of body is
// held beyond what the caller asked for. A read blocks until the requested
// count has arrived or the body has ended. A body that ends early (the
// connection closes before the announced length, a reset, a stall) hands out
// every byte that did arrive and then fails with the error of the cut.
// A body written with InternetWriteFile is kept until HttpEndRequestW, which
// sends it whole (at most "WinInet.MaxUploadBytes").
//
// Time-outs (settings, read at each send): "WinInet.ConnectTimeoutMs"
// (default 60000) bounds name resolution, connect and TLS handshake;
// "WinInet.ReceiveTimeoutMs" (default 30000) bounds every wait for the next
// byte of the answer once connected, while a send or read is running;
// "WinInet.TotalTimeoutMs" (default 600000) bounds the whole exchange, and so
// does the process-wide "Net.TransferLimitMs" (see TransferLimitMs below):
// the shorter of the two applies. Each ends it with ERROR_INTERNET_TIMEOUT.
//
// Text: wide strings (URLs, headers, names) become bytes through the "ANSI"
// code page (setting "Code.AnsiCodePage", default 936), the inverse of the
// widening the callers do, so the bytes a caller started with reach the wire
// unchanged; a character without a form there is sent as UTF-8.
//
// Threads: every handle may be used from any thread; calls on one request
// handle are serialised. Closing a handle only unregisters it: a call already
// running on it finishes first. Closing a parent does not close its children.
// Handles are never reused within a process. Cookies are process-wide and kept
// in memory for the life of the process; cookies a server sets are not stored.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win32/WinTypes.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using DWORD_PTR = uintptr_t;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;  // proxy from the environment
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;      // the proxy given to InternetOpenW

constexpr DWORD INTERNET_SERVICE_FTP = 1;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;

constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;  // the service's own port
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;
constexpr DWORD INTERNET_FLAG_PASSIVE = 0x08000000u;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000u;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000u;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u;
constexpr DWORD INTERNET_FLAG_FORMS_SUBMIT = 0x00000040u;

constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000u;
constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000u;
constexpr DWORD HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA = 0x40000000u;
constexpr DWORD HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON = 0x01000000u;
constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000u;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;
constexpr DWORD ERROR_HTTP_HEADER_ALREADY_EXISTS = 12155;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION = 12168;

struct INTERNET_BUFFERSW {
  DWORD dwStructSize;
  INTERNET_BUFFERSW* Next;  // ignored: only the first buffer is read
  LPCWSTR lpcszHeader;      // headers for this send, or null
  DWORD dwHeadersLength;    // characters, or (DWORD)-1 for a terminated text
  DWORD dwHeadersTotal;
  LPVOID lpvBuffer;         // first body bytes, or null
  DWORD dwBufferLength;
  DWORD dwBufferTotal;      // advisory: Content-Length is the bytes written
  DWORD dwOffsetLow;
  DWORD dwOffsetHigh;
};
using LPINTERNET_BUFFERSW = INTERNET_BUFFERSW*;

// The calling thread's last error; every function here sets it, to
// ERROR_SUCCESS when it succeeds.
DWORD GetLastError();
void SetLastError(DWORD error);

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass,
                        DWORD flags);
// Records the parameters; nothing is resolved or connected before a send.
HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT serverPort,
                           LPCWSTR userName, LPCWSTR password, DWORD service, DWORD flags,
                           DWORD_PTR context);
// Always ERROR_SUCCESS: there is no dial-up connection to make.
DWORD InternetAttemptConnect(DWORD reserved);

// acceptTypes: a null-terminated list, or null.
HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// headers: "Name: value" lines separated by CR LF; length in characters or
// (DWORD)-1. Without a modifier, or with ADD, a header is appended; REPLACE
// replaces the first of that name (an empty value removes it) and fails with
// ERROR_HTTP_HEADER_NOT_FOUND when there is none, unless ADD is given too;
// ADD_IF_NEW fails with ERROR_HTTP_HEADER_ALREADY_EXISTS when one exists.
BOOL HttpAddRequestHeadersW(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                            DWORD modifiers);
// Sends and waits for the final answer's headers. A resend starts over.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength);
BOOL HttpSendRequestExW(HINTERNET request, LPINTERNET_BUFFERSW buffersIn,
                        LPINTERNET_BUFFERSW buffersOut, DWORD flags, DWORD_PTR context);
BOOL InternetWriteFile(HINTERNET file, LPCVOID buffer, DWORD numberOfBytesToWrite,
                       LPDWORD numberOfBytesWritten);
BOOL HttpEndRequestW(HINTERNET request, LPINTERNET_BUFFERSW buffersOut, DWORD flags,
                     DWORD_PTR context);
// TRUE with *read == 0 at the end of the body.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead,
                      LPDWORD numberOfBytesRead);
BOOL InternetCloseHandle(HINTERNET handle);

// cookieName null: cookieData is "name=value[; attributes]"; otherwise
// cookieData is "value[; attributes]". Attributes read: path, secure; the
// cookie belongs to the URL's host only and lives until the process ends.
BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR cookieName, LPCWSTR cookieData);
// "a=1; b=2" for the cookies that would be sent to url (only the named one
// when cookieName is given). *size is in characters with the terminator; a
// null buffer or a small size fails with ERROR_INSUFFICIENT_BUFFER and sets
// *size to what is needed; no cookie fails with ERROR_NO_MORE_ITEMS.
BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR cookieName, LPWSTR cookieData, LPDWORD size);

namespace ostrel_platform {

// The process's one curl_global_init, run on the first call only. The HTTP
// functions above call it before their first transfer; a library with curl
// handles of its own calls it when loaded, before the host starts threads.
void EnsureCurlGlobal();

// The longest one transfer may last, connect to last byte, in ms: setting
// "Net.TransferLimitMs" (default 1800000, 30 minutes; a value of 0 or less
// means the default; at most 2^31-1). Every HTTP call of this layer and of the common
// library ends past it, however steadily bytes keep coming.
constexpr long long kDefaultTransferLimitMs = 30LL * 60 * 1000;
long long TransferLimitMs();

// Records of what callers asked of this layer, for tests of its callers.
struct WinInetConnectRecord {
  std::wstring serverName;
  INTERNET_PORT port = 0;
  bool hasUser = false;  // a null user and password are told from empty ones
  std::wstring userName;
  bool hasPassword = false;
  std::wstring password;
  DWORD service = 0;
  DWORD flags = 0;
};

struct WinInetRequestRecord {
  std::wstring verb;
  std::wstring objectName;
  std::wstring version;
  bool hasReferrer = false;
  std::wstring referrer;
  std::vector<std::wstring> acceptTypes;
  DWORD flags = 0;
};

// The parameters of a live connection or request handle; false for any other.
bool WinInetConnectInfo(HINTERNET connect, WinInetConnectRecord* out);
bool WinInetRequestInfo(HINTERNET request, WinInetRequestRecord* out);
// The last successful InternetConnectW / HttpOpenRequestW of the process;
// false when there was none.
bool WinInetLastConnect(WinInetConnectRecord* out);
bool WinInetLastOpenRequest(WinInetRequestRecord* out);
// Handles opened and not yet closed, of every kind.
size_t WinInetOpenHandleCount();
// Forgets every cookie set with InternetSetCookieW.
void WinInetClearCookies();

}  // namespace ostrel_platform
