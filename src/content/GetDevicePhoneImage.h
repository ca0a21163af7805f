// One query of the picture service for a device's product photo: the model
// text and vendor key it sends, the iOS (GET) and Android (POST, scrambled
// body) variants, and the parser of its XML answer.
#pragma once

#include <string>

// Picture host of the language's family + path + "&lan=" + language.
std::wstring GetMobileSnapUrl(const std::wstring& language);
std::wstring GetIosMobileSnapInfoUrl(const std::wstring& language);

// The vendor and product text of a device key: "\" becomes "_", lower case,
// cut from the first "vid" to 17 characters when more follow, else to 8.
// Empty when the key holds no "vid".
std::wstring MakePhoneImageVid(const std::wstring& deviceKey);

// The model text the service matches: iOS product type + device colour
// (+ enclosure colour); Android the URL-encoded model name.
std::wstring MakePhoneImageMobileType(bool isIos, const std::wstring& deviceColor,
                                      const std::wstring& enclosureColor,
                                      const std::wstring& productType,
                                      const std::wstring& modelName);

// The Android body: EncryptDes(random, key) followed by the query, each byte
// XOR-ed with random[i % 8]. random and key are 8 bytes each.
std::string BuildAndroidPhoneImageBody(const std::string& query, const std::string& random,
                                       const std::string& key);

// The IMEI as the log may show it: all but its last four characters masked.
std::wstring MaskImei(const std::wstring& imei);

class CGetDevicePhoneImage {
 public:
  // The last two texts are passed empty and not used.
  CGetDevicePhoneImage(bool isIos, const std::wstring& deviceKey, const std::wstring& deviceColor,
                       const std::wstring& enclosureColor, const std::wstring& productType,
                       const std::wstring& modelName, const std::wstring& imei,
                       const std::wstring& unused1, const std::wstring& unused2);

  // Sends the query of the device's kind and parses the answer; false
  // without a request when mobileType is empty.
  bool Request();

  // Reads the answer into the screen numbers and imageUrl. False for an
  // answer without a root element (or malformed); true otherwise, also
  // without "ImageUrl".
  bool ParseAnswer(const std::string& answer);

  std::wstring mobileType;
  int screenStartX = 0;
  int screenStartY = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  std::wstring imageUrl;
  std::string answerText;
  std::wstring vid;
  std::wstring imei;
  bool isIos = false;
  std::wstring cuid;  // always empty

 private:
  bool RequestIos();
  bool RequestAndroid();
};
