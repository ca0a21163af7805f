#include "content/GetPCSuiteSkinThread.h"

#include "content/GetPCSuiteSkin.h"
#include "core/WorkerGuard.h"
#include "framework/Singleton.h"
#include "road/ServiceRoad.h"

namespace {

void SendEnd() {
  ResponseGetPCSuiteSkin end;
  end.isEnd = true;
  end.SendTo(Singleton::_hWnd.load());
}

}  // namespace

GetPCSuiteSkinThread::GetPCSuiteSkinThread(const std::string& name, const std::string& version,
                                           const std::string& pageIndex,
                                           const std::string& pageSize)
    : BaseThread(name), version_(version), pageIndex_(pageIndex), pageSize_(pageSize) {}

int GetPCSuiteSkinThread::Action() {
  return WorkerGuard::Run(
      "GetPCSuiteSkinThread",
      [&] {
        const SkinLists lists =
            ServiceRoad::Fetch<GetPCSuiteSkin>(version_, pageIndex_, pageSize_);
        for (const std::vector<SkinItem>& list : lists) {
          for (const SkinItem& skin : list) {
            ResponseGetPCSuiteSkin answer;
            answer.field1 = skin.field1;
            answer.field2 = skin.field2;
            answer.field3 = skin.field3;
            answer.field4 = skin.field4;
            answer.field5 = skin.field5;
            answer.field6 = skin.field6;
            answer.field7 = skin.field7;
            answer.SendTo(Singleton::_hWnd.load());
          }
        }
        SendEnd();
        return 0;
      },
      [] { SendEnd(); });
}
