/*
 * Runs one search on the worker thread and streams its result to the window as a group of
 * messages. Action fetches the items, fills a single answer object, and sends that object again
 * for each item with only the item changed. A count of 0 leads to a second fetch from the
 * recommendation source within the same group. CheckExit is asked around the fetches and before
 * each item, so a stop takes effect between steps and not during a fetch.
 */
#include "catalogue/SearchWebAppThread.h"

#include <memory>

#include "catalogue/CGetWebAppSource.h"
#include "catalogue/WebAppSearchMsg.h"
#include "core/GroupMessage.h"
#include "core/WorkerGuard.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"

namespace {

using VxK2Ostrel::CGetWebAppCommendSource;
using VxK2Ostrel::CGetWebAppKeySource;
using VxK2Ostrel::CGetWebAppSource;
using ItemList = CGetWebAppSource::ItemList;

void Log(const wchar_t* format, const wchar_t* kind) {
  LogHelper::GetInstance()->Write(0, format, kind);
}

// A source of the class asked, with the worker's values.
template <class Source>
Source MakeSource(const SearchWebAppThread& w) {
  // The three source classes share this constructor and mainHostVariant, which is why one template
  // serves them; the imei is set separately by the fallback.
  Source source(w.keyword, w.deviceId, w.isSoft, w.platform, w.isPad, w.fw, w.pageSize);
  source.mainHostVariant = w.mainHostVariant;
  return source;
}

// The suggestion or the search source, asked on this thread.
int FetchItems(const SearchWebAppThread& w, ItemList& items) {
  if (w.useSuggestion) return MakeSource<CGetWebAppKeySource>(w).GetData(items);
  return MakeSource<CGetWebAppSource>(w).GetData(items);
}

}  // namespace

SearchWebAppThread::SearchWebAppThread(const std::string& name, int taskId,
                                       const std::wstring& deviceId)
    : BaseThread(name), searchTaskId(taskId) {
  this->deviceId = deviceId;
  flag = true;
}

int SearchWebAppThread::Action() {
  // Items and sources are owned on this stack, so every path releases them;
  // an exception ends the search without the group end.
  return WorkerGuard::Run(
      "SearchWebAppThread",
      [&] {
        if (CheckExit()) return 0;
        const wchar_t* kind = KindName();
        Log(L"iSearch---WebAppThread->Active[%s] Begin", kind);

        ItemList items;
        const int count = FetchItems(*this, items);
        Log(L"iSearch---AppThread->GetWebSource[%s] Completed", kind);
        // A suggestion search with a count of 3 leaves kindText empty, while a normal search with
        // 3, or either kind with 0, gets "Soft" or "Game".
        if (count == 0 || !useSuggestion) kindText = kind;
        if (CheckExit()) return 0;

        ResponseWebAppSearchMsg answer;
        answer.keyword = keyword;
        answer.deviceId = deviceId;
        answer.callerTag = callerTag;
        answer.platform = platform;
        answer.kindText = kindText;
        answer.count = count;
        answer.groupTaskId = searchTaskId;
        answer.isRecommended = false;
        answer.isSuggestion = useSuggestion;
        // The shared fields are filled before the group begins, since each later send reuses this
        // object.
        answer.BeginGroup();
        Log(L"iSearch---WebAppThread->SendMsg[%s] Begin", kind);

        for (std::unique_ptr<WebAppItem>& item : items) {
          if (CheckExit()) return 0;
          answer.item = *item;
          answer.SendTo(Singleton::_hWnd.load());
          // The message holds its own copy, so the record is freed at once and not kept until the
          // whole list is sent.
          item.reset();
        }

        // The fallback follows the count alone, whatever items came with it.
        if (count == 0) {
          // A return in here leaves only the fallback, not Action; the CheckExit after the block
          // is what keeps a stopped worker from sending the group end.
          [&] {
            if (CheckExit()) return;
            Log(L"iSearch---LoadCommend WebAppThread->Active[%s] Begin", kind);
            CGetWebAppCommendSource source = MakeSource<CGetWebAppCommendSource>(*this);
            source.imei = imei;
            ItemList recommended;
            const int fallbackCount = source.GetData(recommended);
            Log(L"iSearch---LoadCommend AppThread->GetWebSource[%s] Completed", kind);
            // Replaces the 0 of the first source before any recommended item is sent, so those
            // items and the group end carry the fallback's count.
            answer.count = fallbackCount;
            if (CheckExit()) return;
            answer.isRecommended = true;
            for (std::unique_ptr<WebAppItem>& item : recommended) {
              if (CheckExit()) return;
              answer.item = *item;
              answer.SendToMainWindow();
              item.reset();
            }
          }();
        }
        if (CheckExit()) return 0;

        Log(L"iSearch---WebAppThread->SendMsg[%s] End", kind);
        EndGroup(Singleton::_hWnd.load(), answer);  // carries the last item sent
        Log(L"iSearch---WebAppThread->Active[%s] End", kind);
        return 0;
      },
      [] {});
}
