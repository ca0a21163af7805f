// Addresses of the tutorial service on the navigation host (family A: the
// main host + "/nav"), and the tutorial URL template the guides fill.
#pragma once

#include <string>

#include "web/WebHosts.h"

// Navigation host + "/controller.ashx?action=GetTutorial" + "&lan=" + language
// + "&brands = K2device_" (the blanks are part of the text); the caller
// appends the brand, "&model=", the model, "&fwversion=", the firmware.
std::wstring BuildConnectTutorialUrl(const std::wstring& language);

// Navigation host + "/controller.ashx?action=gettutorial&brand=K2usb1" +
// "&lan=" + language + "&model=&fwversion=".
std::wstring BuildUsbDebugTutorialUrl(const std::wstring& language);

// The general tutorial address: navigation host +
// "/controller.ashx?action=gettutorial&brand=%s&model=%s&fwversion=%s" +
// "&lan=" + language. Host, pattern and language are held apart, so filling
// it never reads a value as a format and never takes a later language.
class TutorialUrlTemplate {
 public:
  WebHostFamily family = WebHostFamily::A;  // of the build's language; hosts read at each fill
  std::wstring pattern;   // the path with its three "%s"
  std::wstring language;  // the "lan" value of the build

  // The address with brand, model and firmware in place of the "%s", as text.
  std::wstring Fill(const std::wstring& brand, const std::wstring& model,
                    const std::wstring& fwVersion) const;

  // The one template of the library, built from CConfig::language on its
  // first use (not at load: the host sets the language after loading us)
  // and never rebuilt. Thread-safe.
  static TutorialUrlTemplate Get();

  // Tests only: forget the template, so the next Get builds it again.
  static void ResetForTest();
};

TutorialUrlTemplate BuildTutorialUrlTemplate(const std::wstring& language);
