// The base of the web application sources: the common fetch of a JSON list
// (POST with an empty body, "code" 0, the count in "cnt", one heap item per
// element of the list the source names) and the hooks a source fills in.
//
// Not deleted through the base: a source is destroyed as the class that made
// it (workers keep theirs on their stack), so the destructor is protected and
// not virtual. One source serves one worker thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/cJSON.h"
#include "web/CGetWebInfoBase.h"

namespace VxK2Ostrel {

template <class Item>
class GetWebSourceBase : public CGetWebInfoBase {
 public:
  using ItemList = std::vector<std::unique_ptr<Item>>;

  // Appends one item per list element (the caller owns them) and returns the
  // answer's "cnt" when its "code" is 0; otherwise 0 and no items. The
  // result is the server's count, not the number of items appended.
  virtual int GetData(ItemList& items) {
    OnBeginGetData();
    return ReadAnswer(Fetch(BuildUrl()), items);
  }
  virtual void OnBeginGetData() {}
  virtual void SpareHook() {}
  virtual std::string BuildUrl() = 0;
  virtual void ParseItem(int index, Item* item, cJSON* element) = 0;
  virtual std::string GetListKey() = 0;

  // Reads one answer text as GetData does after its fetch.
  int ReadAnswer(const std::string& answer, ItemList& items);

 protected:
  GetWebSourceBase() = default;
  ~GetWebSourceBase() = default;
  GetWebSourceBase(const GetWebSourceBase&) = default;
  GetWebSourceBase& operator=(const GetWebSourceBase&) = default;

  // The body of a POST of the URL with an empty body; empty when it failed.
  static std::string Fetch(const std::string& url);
  // Parses the elements of `list` when it is an array, in order, up to the
  // cap "WebApp.MaxItemsPerAnswer" (default 1000); the rest are left unread
  // with one log line, and that is no failure.
  void ParseList(cJSON* list, ItemList& items);
};

}  // namespace VxK2Ostrel
