#include "catalogue/GetHotRecommendedThread.h"

#include <atomic>
#include <utility>
#include <vector>

#include "catalogue/GetHotRecommended.h"
#include "catalogue/HotRecommendCache.h"
#include "common/CCodeOperation.h"
#include "core/WorkerGuard.h"
#include "framework/Singleton.h"
#include "road/ServiceRoad.h"

namespace {

constexpr int kPlatformAndroid = 512;

std::atomic<GetHotRecommendedThread::PointHook> pointHook{nullptr};

void At(GetHotRecommendedThread::Point point) {
  if (GetHotRecommendedThread::PointHook hook = pointHook.load()) hook(point);
}

// The converted records of one fetch; nothing is stored when the answer did
// not parse, nor when its reader met a bound (part of it was not read).
struct Fetched {
  bool parsed = false;
  bool boundMet = false;
  std::vector<HotRecommendedSoft> items;
};

Fetched Convert(HotRecommendedAnswer answer) {
  Fetched out;
  out.parsed = answer.parsed;
  out.boundMet = answer.boundMet;
  for (const HotRecommendedItem& record : answer.items) {
    HotRecommendedSoft soft;
    if (ConvertHotRecommendedItem(&soft, record)) out.items.push_back(std::move(soft));
  }
  return out;
}

}  // namespace

GetHotRecommendedThread::GetHotRecommendedThread(const std::string& name, int taskId,
                                                 const Values& v)
    : BaseThread(name),
      hotTaskId_(taskId),
      isipad_(v.isipad),
      resolution_(v.resolution),
      type_(v.type),
      jailbroken_(v.jailbroken),
      isgame_(v.isgame),
      echo_(v.echo) {
  deviceId = v.deviceId;
  // Zero and empty leave the member defaults from the header in place.
  if (v.platform != 0) platform_ = v.platform;
  if (!v.fw.empty()) fw_ = v.fw;
}

void GetHotRecommendedThread::SetPointHookForTest(PointHook hook) { pointHook.store(hook); }

int GetHotRecommendedThread::Action() {
  // Outside the guard, so the failure path can end the group it began with
  // the same message (its handler list included).
  ResponseHotRecommendedMsg answer;
  answer.groupTaskId = hotTaskId_;
  answer.deviceId = deviceId;
  answer.echo = echo_;
  answer.platform = platform_;
  answer.type = type_;
  // What went out, so the failure path sends only what is missing.
  // BeginGroup's send is its last step: once it returned, the 1123 is out.
  bool begun = false;
  bool itemsSent = false;
  bool ended = false;

  auto sendItems = [&] {
    answer.SendTo(Singleton::GetMainWnd());
    itemsSent = true;
  };
  auto end = [&] {
    EndGroup(Singleton::GetMainWnd(), answer);
    ended = true;
  };
  auto finish = [&](std::vector<HotRecommendedSoft> items) {
    answer.items = std::move(items);
    sendItems();
    At(Point::ItemsSent);
    end();
  };

  return WorkerGuard::Run(
      "GetHotRecommendedThread",
      [&] {
        answer.BeginGroup();
        begun = true;
        At(Point::GroupBegun);
        HotRecommendCache* cache = HotRecommendCache::GetInstance();
        if (cache->Count(type_, platform_, jailbroken_, fw_) != 0) {
          finish(cache->Get(type_, platform_, jailbroken_, fw_));
          return 0;
        }
        Fetched fetched;
        const std::string fw = CCodeOperation::WstringToString(fw_);
        if (jailbroken_ || platform_ == kPlatformAndroid) {
          HotRecommendedParams p;
          p.platform = platform_ == kPlatformAndroid ? "4" : "1";
          p.fw = fw;
          p.resolution = CCodeOperation::WstringToString(resolution_);
          p.type = type_;
          p.isipad = isipad_ ? 1 : 0;
          fetched = Convert(ServiceRoad::Fetch<GetHotRecommended>(p));
        } else {
          HotRecommendedNoJaibreakParams p;
          p.platform = "1";
          p.fw = fw;
          p.isgame = isgame_ ? 1 : 0;
          p.isipad = isipad_ ? 1 : 0;
          fetched = Convert(ServiceRoad::Fetch<GetHotRecommended_NoJaibreak>(p));
        }
        if (!fetched.parsed) {
          finish({});  // nothing stored: the next request fetches again
          return 0;
        }
        if (fetched.boundMet) {
          finish(std::move(fetched.items));  // answered, not stored
          return 0;
        }
        finish(cache->AddKeyWithList(type_, platform_, jailbroken_, fw_, std::move(fetched.items)));
        return 0;
      },
      [&] {
        if (!begun) answer.BeginGroup();
        if (!itemsSent) {
          answer.items.clear();
          sendItems();
        }
        if (!ended) end();
      });
}
