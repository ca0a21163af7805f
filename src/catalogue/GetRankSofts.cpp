#include "catalogue/GetRankSofts.h"

#include <string>

#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

bool ParseRankSoftGroups(CNetStreamExport& s, std::vector<RankSoftGroup>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  const VxNetResponse::SharedAnswer& answer = s.Share();
  out = s.ReadList<RankSoftGroup>([&](CNetStreamExport& g) {
    RankSoftGroup group;
    group.name = g.ReadPrefixedString();
    group.items = g.ReadList<RankSoftItem>([&](CNetStreamExport& i) {
      RankSoftItem item;
      item.id = i.ReadInt();
      // The pointer list is the order of the texts in the stream; rearranging it would put texts
      // into the wrong members.
      for (std::string_view* t : {&item.text1, &item.text2, &item.text3, &item.text4,
                                  &item.text5, &item.text6, &item.text7, &item.text8}) {
        *t = i.ReadPrefixedView();
      }
      // Keeps the bytes behind the item's views available after the stream is gone.
      item.answer = answer;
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
  const VxNetResponse::SharedAnswer& answer = s.Share();
  out = s.ReadList<EditerRecommendItem>([&](CNetStreamExport& i) {
    EditerRecommendItem item;
    item.id = i.ReadInt();
    for (std::string_view* t : {&item.text1, &item.text2, &item.text3, &item.text4, &item.text5,
                                &item.text6, &item.text7, &item.text8, &item.text9}) {
      *t = i.ReadPrefixedView();
    }
    item.answer = answer;
    return item;
  });
  s.EndStruct();
  return true;
}
