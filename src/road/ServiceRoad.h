// The road every service worker takes, in the steps a feature takes one by
// one:
//   1. look the device up (FindDevice, ReadDevice), or take the values from
//      the request when the feature reads no device;
//   2. choose the host class with the feature's own rule
//      (StoreHostForIosNotJailbroken, or one of its own);
//   3. build the request: a ServiceRoad::Request subclass names its host
//      kind, path and method, and its parameter text (ParamText, extra
//      values included);
//   4. fetch (Fetch, FetchFrom) on a transport on the worker's stack;
//   5. answer under the guard (Answer): the answer is stamped, filled from
//      the result and sent or posted to the main window once.
// Nothing here keeps state; every call runs on the worker's thread.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "core/WorkerGuard.h"
#include "device/DeviceData.h"
#include "framework/Singleton.h"
#include "web/BaseRequest.h"
#include "web/CNetStreamExport.h"
#include "web/IHttpInterface.h"
#include "web/W3CHttp.h"
#include "web/WebHosts.h"

namespace ServiceRoad {

// ---- 1. the device -------------------------------------------------------

// The connected device with that id, or null. The pointer stays valid for
// the worker's run (the device library keeps removed devices alive).
VxK2Corvane::DeviceData* FindDevice(const std::wstring& deviceId);

// The values the catalogue queries take from a device, read in the device
// library's order: its DeviceInfo, isPad, its IMEI. The device calls may
// throw VxK2Corvane::CorvaneException.
struct DeviceValues {
  bool ios = false;      // OS type 1
  std::string platform;  // "1" for iOS, "4" for every other OS type
  std::string fw;        // firmware through CCodeOperation::WstringToString
  bool isPad = false;
  std::wstring imei;     // as the library gives it; each feature converts it
};
DeviceValues ReadDevice(VxK2Corvane::DeviceData& device);
// The same without the IMEI (left empty), for queries that do not send it:
// the device library is not asked for it.
DeviceValues ReadPlatformValues(VxK2Corvane::DeviceData& device);

// ---- 2. the host class -----------------------------------------------------

enum class HostClass { Main, Store };

// The rule of the features that read the device: the store host serves an
// iOS device the request marks as not jailbroken; the device library is not
// asked about its jailbreak.
HostClass StoreHostForIosNotJailbroken(bool ios, bool jailbroken);

// ---- 3. the request --------------------------------------------------------

enum class Method { Get, FormPost };

// Parameter text "&key=value...", in the order added, each value through
// the transport (URLEncode for text, IntToString for numbers).
class ParamText {
 public:
  explicit ParamText(VxNetResponse::IHttpInterface& http) : http_(http) {}
  ParamText& Add(const char* key, const std::string& value);
  ParamText& Add(const char* key, int value);
  const std::string& text() const { return text_; }

 private:
  VxNetResponse::IHttpInterface& http_;
  std::string text_;
};

// A binary-answer request of a catalogue service: `parse` fills `result`.
// Subclasses pass their host kind, path, method and parameter text; the
// family follows the language (and the family B only endpoints, WebHosts).
template <class Result, bool (*parse)(VxNetResponse::CNetStreamExport&, Result&)>
class Request : public VxNetResponse::BaseRequest {
 public:
  using ResultType = Result;
  bool Parse(VxNetResponse::CNetStreamExport* stream) override { return parse(*stream, result); }

  Result result;

 protected:
  Request(VxNetResponse::IHttpInterface* transport, WebHostKind kind, const wchar_t* path,
          Method method, std::string paramText)
      : Request(transport, kind, ConfiguredHostFamily(), path, method, std::move(paramText)) {}
  // On a family the request read once, for a path that depends on it too.
  Request(VxNetResponse::IHttpInterface* transport, WebHostKind kind, WebHostFamily family,
          const wchar_t* path, Method method, std::string paramText)
      : BaseRequest(transport) {
    url = BuildWebUrlUtf8(kind, family, path);
    isPost = method == Method::FormPost;
    params = std::move(paramText);
  }
};

// ---- 4. the fetch ----------------------------------------------------------

// Builds R on a transport with redirects allowed (both on this stack) from
// `args`, executes it with an empty cuid and hands back its result. A failed
// fetch gives the result as the parser left it (empty).
template <class R, class... Args>
typename R::ResultType Fetch(Args&&... args) {
  VxNetResponse::W3CHttp http(true);
  R request(&http, std::forward<Args>(args)...);
  request.Execute(L"");
  return std::move(request.result);
}

// The same from the class the host class names; both share one result type.
template <class MainRequest, class StoreRequest, class... Args>
typename MainRequest::ResultType FetchFrom(HostClass hostClass, Args&&... args) {
  static_assert(std::is_same_v<typename MainRequest::ResultType, typename StoreRequest::ResultType>);
  if (hostClass == HostClass::Store) return Fetch<StoreRequest>(std::forward<Args>(args)...);
  return Fetch<MainRequest>(std::forward<Args>(args)...);
}

// ---- 5. the guard and the answer ---------------------------------------------

enum class Delivery { SendToMainWindow, PostToMainWindow };
enum class OnFailure { EmptyAnswer, NoAnswer };

template <class Msg>
void Deliver(Msg& answer, Delivery delivery) {
  if (delivery == Delivery::SendToMainWindow)
    answer.SendTo(Singleton::GetMainWnd());
  else
    answer.PostTo(Singleton::GetMainWnd());
}

// Runs the worker body under the guard. `stamp(msg)` writes the answer's
// identity (task id, device id); `body(msg)` looks up, fetches and fills it
// and returns false when no answer goes out (device not found). After an
// exception a freshly stamped empty answer goes out, or none (`failure`).
template <class Msg, class Stamp, class Body>
int Answer(const char* worker, Delivery delivery, OnFailure failure, Stamp&& stamp, Body&& body) {
  return WorkerGuard::Run(
      worker,
      [&] {
        Msg answer;
        stamp(answer);
        if (body(answer)) Deliver(answer, delivery);
        return 0;
      },
      [&] {
        if (failure == OnFailure::NoAnswer) return;
        Msg empty;
        stamp(empty);
        Deliver(empty, delivery);
      });
}

}  // namespace ServiceRoad
