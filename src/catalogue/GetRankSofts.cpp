#include "catalogue/GetRankSofts.h"

#include <string>

#include "web/WebHosts.h"

using VxNetResponse::CNetStreamExport;
using VxNetResponse::IHttpInterface;

namespace {

// Opens the outer structure after a positive status.
bool OpenAnswer(CNetStreamExport& s) {
  if (s.ReadInt() <= 0) return false;
  return s.BeginStruct();
}

std::string RequestUrl(WebHostKind kind, const char* path) {
  return BuildWebUrlUtf8(kind, std::wstring(path, path + std::char_traits<char>::length(path)));
}

}  // namespace

bool ParseRankSoftGroups(CNetStreamExport& s, std::vector<RankSoftGroup>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  out = s.ReadList<RankSoftGroup>([](CNetStreamExport& g) {
    RankSoftGroup group;
    group.name = g.ReadPrefixedString();
    group.items = g.ReadList<RankSoftItem>([](CNetStreamExport& i) {
      RankSoftItem item;
      item.id = i.ReadInt();
      for (std::string* t : {&item.text1, &item.text2, &item.text3, &item.text4, &item.text5,
                             &item.text6, &item.text7, &item.text8}) {
        *t = i.ReadPrefixedString();
      }
      return item;
    });
    return group;
  });
  s.EndStruct();
  return true;
}

bool ParseEditerRecommendItems(CNetStreamExport& s, std::vector<EditerRecommendItem>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  out = s.ReadList<EditerRecommendItem>([](CNetStreamExport& i) {
    EditerRecommendItem item;
    item.id = i.ReadInt();
    for (std::string* t : {&item.text1, &item.text2, &item.text3, &item.text4, &item.text5,
                           &item.text6, &item.text7, &item.text8, &item.text9}) {
      *t = i.ReadPrefixedString();
    }
    return item;
  });
  s.EndStruct();
  return true;
}

GetRankSofts::GetRankSofts(IHttpInterface* http, SoftQueryParams params)
    : BaseRequest(http) {
  url = RequestUrl(WebHostKind::Main, "/protocol/GetRankSofts");
  this->params = SoftQueryText(*http, params, true);
}

GetRankSofts::GetRankSofts(IHttpInterface* http, const SoftQueryParams& params,
                           const char* storePath)
    : BaseRequest(http) {
  url = RequestUrl(WebHostKind::Store, storePath);
  this->params = SoftQueryText(*http, params, false);
}

GetRankSoftsForGenuine::GetRankSoftsForGenuine(IHttpInterface* http, SoftQueryParams params)
    : GetRankSofts(http, params, "/controller.ashx?act=getranksofts") {}

bool GetRankSofts::Parse(CNetStreamExport* stream) {
  return ParseRankSoftGroups(*stream, result);
}

GetRecommendSoftsByEditer::GetRecommendSoftsByEditer(IHttpInterface* http, SoftQueryParams params)
    : BaseRequest(http) {
  url = RequestUrl(WebHostKind::Main, "/protocol/GetRecommendSoftsByEditer");
  this->params = SoftQueryText(*http, params, true);
}

GetRecommendSoftsByEditer::GetRecommendSoftsByEditer(IHttpInterface* http,
                                                     const SoftQueryParams& params,
                                                     const char* storePath)
    : BaseRequest(http) {
  url = RequestUrl(WebHostKind::Store, storePath);
  this->params = SoftQueryText(*http, params, false);
}

GetRecommendSoftsByEditerForGenuine::GetRecommendSoftsByEditerForGenuine(IHttpInterface* http,
                                                                         SoftQueryParams params)
    : GetRecommendSoftsByEditer(http, params, "/controller.ashx?act=getrecommendsoftsbyediter") {}

bool GetRecommendSoftsByEditer::Parse(CNetStreamExport* stream) {
  return ParseEditerRecommendItems(*stream, result);
}
