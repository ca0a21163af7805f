// The binary-answer request of the skin list.
#pragma once

#include <string>
#include <vector>

#include "content/PCSuiteSkinMsg.h"
#include "road/ServiceRoad.h"

using SkinLists = std::vector<std::vector<SkinItem>>;

// Status above 0 and the outer structure, then a count of records of seven
// strings; a record that cannot open is skipped. False and empty otherwise;
// on success the one list read (possibly empty).
bool ParseSkinLists(VxNetResponse::CNetStreamExport& stream, SkinLists& out);

// GET "/protocol/GetPCSuiteSkin" on the main host with "&ver=", "&pindex="
// and "&psize=" URL-encoded.
class GetPCSuiteSkin : public ServiceRoad::Request<SkinLists, ParseSkinLists> {
 public:
  GetPCSuiteSkin(VxNetResponse::IHttpInterface* http, const std::string& version,
                 const std::string& pageIndex, const std::string& pageSize);
};
