/*
 * Builds the tutorial addresses, all on the navigation host of the given language's family. Two
 * builders return finished text or a prefix the caller extends; the general address is kept as a
 * template whose values are filled in later. The shared template is created under templateLock on
 * first use.
 */
#include "content/TutorialUrls.h"

#include <mutex>
#include <optional>

#include "framework/CConfig.h"
#include "web/UrlTemplate.h"
#include "web/WebHosts.h"
#include "win32/ThreadAnnotations.h"

namespace {

std::wstring NavigationUrl(const std::wstring& language, const wchar_t* path) {
  return BuildWebUrl(WebHostKind::Navigation, HostFamilyForLanguage(language), path);
}

std::wstring Lan(const std::wstring& language) { return JoinUrlParams({L"lan"}, {language}); }

// Guards both the first build and the reset, so two threads never build the template at once.
ostrel_platform::Mutex templateLock;
std::optional<TutorialUrlTemplate> libraryTemplate GUARDED_BY(templateLock);

}  // namespace

std::wstring BuildConnectTutorialUrl(const std::wstring& language) {
  return NavigationUrl(language, L"/controller.ashx?action=GetTutorial") + Lan(language) +
         L"&brands = K2device_";
}

std::wstring BuildUsbDebugTutorialUrl(const std::wstring& language) {
  return NavigationUrl(language, L"/controller.ashx?action=gettutorial&brand=K2usb1") +
         Lan(language) + L"&model=&fwversion=";
}

TutorialUrlTemplate BuildTutorialUrlTemplate(const std::wstring& language) {
  TutorialUrlTemplate t;
  t.family = HostFamilyForLanguage(language);
  t.pattern = L"/controller.ashx?action=gettutorial&brand=%s&model=%s&fwversion=%s";
  t.language = language;
  return t;
}

std::wstring TutorialUrlTemplate::Fill(const std::wstring& brand, const std::wstring& model,
                                       const std::wstring& fwVersion) const {
  // The values replace the "%s" in pattern order: brand, model, firmware. "lan" is passed apart
  // from the pattern, so a "%" in the language is not taken for a placeholder.
  return FormatWebUrl(WebHostKind::Navigation, family, pattern, {brand, model, fwVersion},
                      {{L"lan", language}});
}

TutorialUrlTemplate TutorialUrlTemplate::Get() {
  ostrel_platform::MutexLock lock(templateLock);
  if (!libraryTemplate)
    libraryTemplate = BuildTutorialUrlTemplate(CConfig::GetInstance()->language);
  // The copy is made while the lock is held, so a later reset does not touch a template the caller
  // already has.
  return *libraryTemplate;
}

void TutorialUrlTemplate::ResetForTest() {
  ostrel_platform::MutexLock lock(templateLock);
  libraryTemplate.reset();
}
