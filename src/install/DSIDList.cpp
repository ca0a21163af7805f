/*
 * Reads the account-id list from XML and tells whether a text holds a whole one.
 */
#include "install/DSIDList.h"

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "web/XmlDoc.h"

std::optional<DSIDList> ParseDSIDList(const std::string& text) {
  XmlDoc doc;
  if (!doc.Load(text)) return std::nullopt;
  const XmlNode root = doc.Root();
  if (root.IsNull()) return std::nullopt;
  DSIDList list;
  if (const XmlNode ver = root.Child("ver"))
    list.version = CCodeOperation::StringToWstring(ver.Text());
  // An absent element leaves its optional unset, which is how IsWholeDSIDList tells a missing part
  // from one that is present.
  if (const XmlNode uids = root.Child("uids"))
    list.dsids =
        CStrOperation::parseStringsW(CCodeOperation::StringToWstring(uids.Text()), L",", true);
  return list;
}

bool IsWholeDSIDList(const std::string& text) {
  const std::optional<DSIDList> list = ParseDSIDList(text);
  return list && list->version && list->dsids;
}
