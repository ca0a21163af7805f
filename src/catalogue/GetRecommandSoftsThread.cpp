#include "catalogue/GetRecommandSoftsThread.h"

#include <utility>
#include <vector>

#include "catalogue/GetRecommendSoftsAndActivity.h"
#include "common/CCodeOperation.h"
#include "road/ServiceRoad.h"

namespace {

// Counts the records of the first element and appends those the conversion
// accepts.
template <class Record, class Convert>
void Fill(const std::vector<Record>& records, Convert&& convert, ResponseRecommendSoftsMsg& answer) {
  // Counted before filtering: with 10 records of which 2 are refused, recordCount is 10 while 8
  // items are sent.
  answer.recordCount = static_cast<int>(records.size());
  for (const Record& record : records) {
    RecommendSoft item;
    if (convert(&item, record)) answer.items.push_back(std::move(item));
  }
}

}  // namespace

// The request is copied into the member, so the worker does not depend on the caller's object
// while it runs.
GetRecommandSoftsThread::GetRecommandSoftsThread(const std::string& name,
                                                 const RequestRecommendSoftsMsg& request,
                                                 int taskId)
    : BaseThread(name), request_(request) {
  this->taskId = taskId;
  flag = true;
}

int GetRecommandSoftsThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponseRecommendSoftsMsg>(
      "GetRecommandSoftsThread", Delivery::SendToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponseRecommendSoftsMsg& answer) {
        answer.workerTaskId = taskId;
        answer.deviceId = request_.deviceId;
      },
      [&](ResponseRecommendSoftsMsg& answer) {
        const std::string platform = request_.platform == 0 ? "4" : "1";
        const std::string fw = CCodeOperation::WstringToString(request_.fw);
        const std::string imei = CCodeOperation::WstringToString(request_.imei);
        const std::string ids = CCodeOperation::WstringToString(request_.ids);
        if (RecommendSoftsHostClass(request_.jailbroken, request_.platform) == HostClass::Store) {
          RecommendSoftsNoJaibreakParams p{platform, fw, imei,
                                           CCodeOperation::WstringToString(request_.ver), ids};
          auto groups = Fetch<GetRecommendSoftsAndActivity_NoJaibreak>(p);
          if (!groups.empty()) Fill(groups.front().items, ConvertRecommendSoftItem, answer);
        } else {
          RecommendSoftsParams p{platform, fw, imei, ids};
          auto lists = Fetch<GetRecommendSoftsAndActivity>(p);
          if (!lists.empty()) Fill(lists.front(), ConvertRecommendSoftsActivityItem, answer);
        }
        return true;
      });
}
