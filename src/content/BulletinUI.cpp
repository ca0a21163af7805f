/*
 * Answers yes or no from an XML configuration it requests on every call, on the caller's thread,
 * keeping no result itself.
 */
#include "content/BulletinUI.h"

#include "content/VoteConfig.h"
#include "framework/LogHelper.h"
#include "web/XmlDoc.h"

bool BulletinUI::IsShowQuestion() {
  XmlDocW doc;
  if (!doc.Load(VoteConfig::FetchXmlConfig(VoteConfig::ClientFileVersion(), L""))) {
    LogHelper::GetInstance()->Write(1, L"bool BulletinUI::IsShowQuestion()解析xml异常");
    return false;
  }
  return VoteConfig::NoticeEnabled(doc.Root());
}
