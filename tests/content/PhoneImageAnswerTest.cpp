// The device-picture query's own pieces: the vendor key and model text it
// sends, the scrambled Android body, and the parser of the XML answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CStrOperation.h"
#include "content/GetDevicePhoneImage.h"

namespace {

// Checks the parts of the device-picture query without a server. The first tests cover what goes
// into the request: the key cut from the device path, the model text, the encrypted body and the
// masked IMEI for the log. The rest feed XML to ParseAnswer, which reports success and fills the
// fields of the query object itself; Query therefore builds a new object for each answer, with
// empty text and zero numbers to start from.
TEST(PhoneImageVid, CutFromTheDeviceKey) {
  struct Case {
    std::wstring key, vid;
  };
  // "vid_05ac&pid_12a8" is 17 characters long, but the cut takes 17 only when more than that
  // follow from "vid" on; otherwise it takes 8, or what is left. The search ignores case and the
  // result is in lower case.
  const std::vector<Case> cases = {
      {L"USB\\VID_05AC&PID_12A8\\0123", L"vid_05ac&pid_12a8"},
      {L"USB\\VID_05AC&PID_12A8", L"vid_05ac"},  // exactly 17 from "vid": vendor part only
      {L"USB\\VID_05AC&PID_12A8X", L"vid_05ac&pid_12a8"},
      {L"usb\\pid_12a8", L""},
      {L"", L""},
      {L"abcVID_0", L"vid_0"},  // "vid" near the end: what is left
      {L"xvid", L"vid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
    EXPECT_EQ(MakePhoneImageVid(c.key), c.vid);
  }
}

// For iOS, empty and "unknown" colours drop out, each remaining one gets a "#" unless it has one,
// and "#black" stands in when none is left. For Android the colours are ignored and only the model
// counts.
TEST(PhoneImageMobileType, IosColoursAndAndroidModel) {
  struct Case {
    bool ios;
    std::wstring colour, enclosure, model, expected;
  };
  const std::vector<Case> cases = {
      {true, L"unknown", L"", L"", L"iPhone6,1#black"},
      {true, L"", L"unknown", L"", L"iPhone6,1#black"},
      {true, L"white", L"#gold", L"", L"iPhone6,1#white#gold"},
      {true, L"#silver", L"space grey", L"", L"iPhone6,1#silver#space grey"},
      {true, L"Unknown", L"", L"", L"iPhone6,1#Unknown"},  // exact word only
      {false, L"white", L"gold", L"MI 4LTE", L"MI+4LTE"},
      {false, L"", L"", L"红米", L"%E7%BA%A2%E7%B1%B3"},  // UTF-8 bytes, escaped
      {false, L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakePhoneImageMobileType(c.ios, c.colour, c.enclosure, L"iPhone6,1", c.model),
              c.expected);
  }
}

TEST(PhoneImageAndroidBody, DesOfTheRandomBytesThenTheQueryXored) {
  const std::string key = "Vg3#Kp7!";
  // None of these bytes is zero, because a string built from a literal would end there.
  const std::string random = "\x01\x7f\x80\xfe\x02\x03\x04\x05";
  const std::string query = "vid=vid_05ac&clientversion=5&hash=&mobiletype=MI+4&imei=356938035643809";
  const std::string body = BuildAndroidPhoneImageBody(query, random, key);
  // The encrypted random bytes take up the first 24 bytes; XOR keeps the length of the query
  // behind them.
  ASSERT_EQ(body.size(), 24 + query.size());
  EXPECT_EQ(CStrOperation::DecryptDes(body.substr(0, 24), key), random);
  std::string tail = body.substr(24);
  // The 8 random bytes repeat along the query, so index 8 uses random[0] again, and a second XOR
  // with the same byte restores the text.
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>(tail[i] ^ random[i % 8]);
  EXPECT_EQ(tail, query);
}

TEST(PhoneImageLog, ImeiMaskedButItsLastFour) {
  // 15 digits become 11 stars and the last four; a value of just four digits is hidden whole.
  EXPECT_EQ(MaskImei(L"356938035643809"), L"***********3809");
  EXPECT_EQ(MaskImei(L"1234"), L"****");
  EXPECT_EQ(MaskImei(L""), L"");
}

// The quoted attribute contains the end of a self-closing tag. A depth count that ignored quotes
// would take each level as closed at once.
std::string Nested(int levels, const std::string& inner) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<a x=\"/>\">";
  s += inner;
  for (int i = 0; i < levels; ++i) s += "</a>";
  return s;
}

CGetDevicePhoneImage Query() {
  return CGetDevicePhoneImage(true, L"", L"", L"", L"iPhone6,1", L"", L"", L"", L"");
}

TEST(PhoneImageAnswer, ReadsTheRootsChildren) {
  CGetDevicePhoneImage q = Query();
  ASSERT_TRUE(q.ParseAnswer(
      "<?xml version=\"1.0\"?><r><ImageUrl>http://pic/a.png</ImageUrl><Other>9</Other>"
      "<ScreenWidth>640</ScreenWidth><ScreenHeight>1136</ScreenHeight>"
      "<ScreenStartX>12</ScreenStartX><ScreenStartY>-3</ScreenStartY></r>"));
  EXPECT_EQ(q.imageUrl, L"http://pic/a.png");
  EXPECT_EQ(q.screenWidth, 640);
  EXPECT_EQ(q.screenHeight, 1136);
  EXPECT_EQ(q.screenStartX, 12);
  EXPECT_EQ(q.screenStartY, -3);
}

TEST(PhoneImageAnswer, MissingOrEmptyValuesAndBadAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    bool parsed;
    std::wstring url;
    int width;
  };
  // An empty number gives 0 and one too large for an int stops at 2147483647. In the deepest case,
  // closing tags inside a comment and a CDATA section mustn't lower the counted depth.
  const std::vector<Case> cases = {
      {"no ImageUrl", "<r><ScreenWidth>7</ScreenWidth></r>", true, L"", 7},
      {"empty element", "<r><ImageUrl/><ScreenWidth/></r>", true, L"", 0},
      {"utf-8 address", "<r><ImageUrl>http://p/\xe5\x9b\xbe.png</ImageUrl></r>", true,
       L"http://p/图.png", 0},
      {"huge number", "<r><ScreenWidth>99999999999999</ScreenWidth></r>", true, L"", 2147483647},
      {"no root", "", false, L"", 0},
      {"text only", "not xml at all", false, L"", 0},
      {"malformed", "<r><ImageUrl>x</ImageUrl><</r>", false, L"", 0},
      {"unclosed", "<r><ImageUrl>http://x", false, L"", 0},
      {"error page", "<html><body>500</body>", false, L"", 0},
      // Deep nesting is refused before the parser recurses through it.
      {"nested 200", Nested(200, ""), true, L"", 0},
      {"nested 100000", Nested(100000, "<!-- </a> --><![CDATA[</a>]]>"), false, L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGetDevicePhoneImage q = Query();
    EXPECT_EQ(q.ParseAnswer(c.answer), c.parsed);
    // A refused answer leaves nothing behind: the unclosed one already contains an address, yet
    // imageUrl stays empty.
    EXPECT_EQ(q.imageUrl, c.url);
    EXPECT_EQ(q.screenWidth, c.width);
  }
}

}  // namespace
