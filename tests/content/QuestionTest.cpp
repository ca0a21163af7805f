// Votes and questionnaires through the test host: hover requests read the
// binary vote configuration and send one message per questionnaire; vote
// submissions post a form body (read back by a form-reading route), first
// asking the XML configuration when no resource is given.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ActRoutes.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "content/QuestionMsg.h"
#include "content/SubmitQuestionResultThread.h"
#include "content/VoteConfig.h"
#include "framework/LogHelper.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"

using ostrel_test::ActRoutes;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;

namespace {

constexpr char kBinaryPath[] = "/protocol/getvoteconfig";
constexpr char kControllerPath[] = "/controller.ashx";

// Builds the binary answer in the order the reader takes it: a status number, then a structure
// holding the show byte, a zero byte and the XML text. The status stands outside the structure, so
// the "status 0" row can spoil it alone while everything after it remains well formed.
std::string Record(uint8_t show, const std::string& xml, int status = 1) {
  NetStreamWriter w;
  w.Int(status).BeginStruct().Byte(show).Byte(0).String(xml).EndStruct();
  return w.bytes();
}

// Attribute names are spelled in mixed case on purpose (resourceid, RESOURCETYPE, sid), because
// the tests expect them to be matched without regard to case. The second module leaves out main,
// which exercises the default, and y is negative, which exercises the sign.
const char kOneQuestion[] =
    "<root><VoteConfig version=\"1.0\"><title value=\"T\"/><pos type=\"2\" x=\"10\" y=\"-3\"/>"
    "<modules><module main=\"Apps\" sub=\"s\" param=\"p\"/><module sub=\"only\"/></modules>"
    "<PostInfo resourceid=\"r1\" RESOURCETYPE=\"rt\" sid=\"9\"/></VoteConfig></root>";

// Splits a form body and decodes each value's %XX.
std::map<std::string, std::string> ReadForm(const std::string& body) {
  std::map<std::string, std::string> form;
  size_t start = 0;
  // The bound is <= so that an empty last pair still gets its round. With "a=1&b" the pairs are
  // "a=1" and "b", after which start is 6, past the size of 5, and the loop ends. An empty body
  // gives one entry with an empty name.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const size_t eq = pair.find('=');
    std::string value;
    const std::string raw = eq == std::string::npos ? "" : pair.substr(eq + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      // Two characters must follow the percent sign, otherwise it is kept as plain text. "%2E" has
      // size 3, so at i = 0 the test 2 < 3 holds and the value gets a dot. A plus sign is not
      // turned into a space, so a body that wrote spaces as plus signs would fail the content
      // comparison.
      if (raw[i] == '%' && i + 2 < raw.size()) {
        value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    // A repeated name overwrites the earlier value, and a pair without an equals sign is stored
    // under its whole text with an empty value.
    form[pair.substr(0, eq)] = value;
    start = end + 1;
  }
  return form;
}

// Reads the whole log from the host's own data folder, so call it after the workers have ended,
// when their lines have been written.
std::string LogText(const ModuleHost& host) {
  return CFileOperation::ReadFile(host.data.path() + CCodeOperation::UTF_8ToUnicode(LogHelper::kFileName));
}

class QuestionTest : public ::testing::Test {
 protected:
  // Sends one hover request and returns just the messages it added. The count is taken before
  // sending, and that many entries are skipped at the front of the window's list, so several
  // hovers can share one host without mixing their answers.
  std::vector<ResponseIsShowQuestionHoverMsg*> Hover(const std::wstring& version) {
    const size_t before = host.window.CountOf<ResponseIsShowQuestionHoverMsg>();
    RequestIsShowQuestionHoverMsg request;
    request.clientVersion = version;
    request.Send();
    EXPECT_TRUE(host.WaitForWorkers());
    auto all = host.window.All<ResponseIsShowQuestionHoverMsg>();
    return {all.begin() + static_cast<long>(before), all.end()};
  }

  // The request is taken by value, so a test can submit the same object repeatedly and start from
  // the same fields, which the loop over broken configurations relies on.
  void Submit(RequestQuestionResultMsg request) {
    request.Send();
    EXPECT_TRUE(host.WaitForWorkers());
  }

  // Must stay above routes: members are built in declaration order, and routes is constructed from
  // host.familyA.
  ModuleHost host;
  ActRoutes routes{host.familyA, kControllerPath};
};

TEST_F(QuestionTest, HoverSendsTheVersionCutAtItsLastDot) {
  host.familyA.Serve(kBinaryPath, LoopbackServer::Reply::Page(200, Record(1, kOneQuestion)));
  // The first text is the client version, the second what the query must carry after cutting and
  // percent-encoding. "5.2.0.1234" loses ".1234" and its remaining dots become %2E. ".5" stays
  // whole because its last dot is the first character, while "5." loses just the dot.
  const std::vector<std::pair<std::wstring, std::string>> cases = {
      {L"5.2.0.1234", "5%2E2%2E0"}, {L"5", "5"}, {L".5", "%2E5"}, {L"5.", "5"}, {L"", ""}};
  for (const auto& [version, sent] : cases) {
    SCOPED_TRACE(sent);
    // Forgets the earlier rounds' requests, so that the size check below counts this hover alone
    // and requests[0] is its query.
    host.familyA.clearRequests();
    auto got = Hover(version);
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, kBinaryPath);
    EXPECT_EQ(requests[0].query, "&pcSuiteVersion=" + sent + "&clientVersion=1");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->version, version);  // the full request text
  }
}

TEST_F(QuestionTest, HoverReadsEveryUsableQuestionnaire) {
  host.familyA.Serve(kBinaryPath, LoopbackServer::Reply::Page(200, Record(1, kOneQuestion)));
  auto got = Hover(L"3.2.1.0");
  ASSERT_EQ(got.size(), 1u);
  const ResponseIsShowQuestionHoverMsg& m = *got[0];
  EXPECT_TRUE(m.show);
  EXPECT_EQ(m.title, L"T");
  EXPECT_EQ(m.positionType, 2);
  EXPECT_EQ(m.x, 10);
  EXPECT_EQ(m.y, -3);
  EXPECT_EQ(m.resourceType, L"rt");
  EXPECT_EQ(m.resourceId, L"r1");
  EXPECT_EQ(m.surveyId, L"9");
  ASSERT_EQ(m.modules.size(), 2u);
  EXPECT_EQ(m.modules[0].main, L"Apps");
  EXPECT_EQ(m.modules[0].sub, L"s");
  EXPECT_EQ(m.modules[0].param, L"p");
  // The second module has no main attribute, so the reader supplies "Device"; the attributes
  // missing besides it stay empty.
  EXPECT_EQ(m.modules[1].main, L"Device");
  EXPECT_EQ(m.modules[1].sub, L"only");
  EXPECT_TRUE(m.modules[1].first.empty());
  EXPECT_TRUE(m.modules[1].fifth.empty());

  // The show value is compared when a message is expected; in rows with 0 messages it is a filler.
  // A switched-off function or a zero show byte still sends its message, with show false, whereas
  // an unreadable answer sends none. The row with versions 1.0 and 2.0 yields one message from two
  // elements.
  struct Case {
    const char* name;
    std::string answer;
    size_t messages;
    bool show;
  };
  const std::vector<Case> cases = {
      {"function off", Record(1, "<r FunctionEnabled=\"0\"><VoteConfig version=\"1\"/></r>"), 1,
       false},
      {"record show 0", Record(0, "<r><VoteConfig version=\"1\"/></r>"), 1, false},
      {"versions 1.0 and 2.0",
       Record(1, "<r><VoteConfig version=\"1.0\"/><VoteConfig version=\"2.0\"/></r>"), 1, true},
      {"other names", Record(1, "<r><voteconfig version=\"1\"/><X version=\"1\"/></r>"), 0, true},
      {"status 0", Record(1, kOneQuestion, 0), 0, true},
      {"no root element", Record(1, ""), 0, true},
      {"empty answer", "", 0, true},
      {"wrong total", Record(1, kOneQuestion) + "x", 0, true},
      {"truncated", Record(1, kOneQuestion).substr(0, 30), 0, true},
      {"garbage", std::string(80, '\x01'), 0, true},
      {"stall", "stall", 0, true},
  };
  // The client's receive timeout of 300 ms lies well below the server's stall limit of 3000 ms, so
  // in the stall row the client gives up first. Were it longer, the server could end the stall
  // before the timeout was tested.
  ostrel_test::ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer::Reply reply = LoopbackServer::Reply::Page(200, c.answer);
    // The text "stall" is a marker for this loop, not an answer: it is replaced by a valid record
    // whose delivery stops part way, so that the missing message is due to the stall and not to
    // the content.
    if (c.answer == "stall") {
      reply = LoopbackServer::Reply::Page(200, Record(1, kOneQuestion));
      reply.fault = LoopbackServer::Fault::Stall;
      reply.faultAfter = 6;
      reply.stallLimit = std::chrono::milliseconds(3000);
    }
    host.familyA.Serve(kBinaryPath, reply);
    auto more = Hover(L"3.2.1.0");
    ASSERT_EQ(more.size(), c.messages);
    if (c.messages > 0) {
      EXPECT_EQ(more[0]->show, c.show);
    }
  }
}

TEST_F(QuestionTest, MalformedConfigurationIsLoggedAndSendsNothing) {
  // The binary record is intact and just the XML inside it is cut off, so the failure arises in
  // the XML step and not while the stream is read.
  host.familyA.Serve(kBinaryPath, LoopbackServer::Reply::Page(200, Record(1, "<r><VoteConfig")));
  EXPECT_TRUE(Hover(L"1.0").empty());
  const std::string log = LogText(host);
  // The log is searched as raw bytes, so the non-ASCII part of the expected line is written as
  // escapes and does not depend on the encoding of the source.
  EXPECT_NE(log.find("GetIsShowQuestionHoverThread::ParseXML( wstring result, bool "
                     "bShowConfig)\xE8\xA7\xA3\xE6\x9E\x90\xE5\xBC\x82\xE5\xB8\xB8"),
            std::string::npos);
  EXPECT_NE(log.find("RequestIsShowQuestionHoverMsg* msg )"), std::string::npos);
}

TEST_F(QuestionTest, VoteBodyCarriesEveryValueIntact) {
  struct Case {
    const char* name;
    std::wstring type, id, content;
    bool liked;
    int platform;
    const char* platformSent;
    const char* likeSent;
  };
  // Platform 0 is sent as "4", while 1 and 2 are both sent as "1"; liked becomes "1" and not liked
  // "2". The "form bytes" row puts separators and percent signs inside the values, and the CJK row
  // adds a character outside the 16-bit range.
  const std::vector<Case> cases = {
      {"liked, platform 0", L"app", L"1", L"good", true, 0, "4", "1"},
      {"not liked, platform 2", L"app", L"2", L"bad", false, 2, "1", "2"},
      {"form bytes", L"a&b=c+d%", L"x&userIsLike=1", L"a&b=c+d% 100%", true, 1, "1", "1"},
      {"CJK", L"\u5E94\u7528", L"\u7F16\u53F7", L"\u5F88\u597D \U0001F600", false, 0, "4", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.familyA.clearRequests();
    routes.Set("dovote", LoopbackServer::Reply::Page(200, "ok"));
    RequestQuestionResultMsg request;
    request.resourceType = c.type;
    request.resourceId = c.id;
    request.surveyId = L"s1";
    request.liked = c.liked;
    request.content = c.content;
    request.platform = c.platform;
    Submit(request);
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 1u);  // a resource given: no configuration request
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].query, "act=dovote&lan=en");
    const auto form = ReadForm(requests[0].body);
    // An unescaped ampersand would show up here: the type "a&b=c+d%" sent as it stands would add a
    // seventh field named b.
    EXPECT_EQ(form.size(), 6u);
    // The two resource fields travel as GB2312 but the content as UTF-8, so one shared conversion
    // would break the CJK row.
    EXPECT_EQ(form.at("ResourceType"), CCodeOperation::UnicodeToGB2312(c.type));
    EXPECT_EQ(form.at("ResourceID"), CCodeOperation::UnicodeToGB2312(c.id));
    EXPECT_EQ(form.at("SID"), "s1");
    EXPECT_EQ(form.at("Platform"), c.platformSent);
    EXPECT_EQ(form.at("Content"), CCodeOperation::UnicodeToUTF_8(c.content));
    EXPECT_EQ(form.at("userIsLike"), c.likeSent);
  }
  // A vote that brings its own resource posts nothing to the window.
  EXPECT_EQ(host.window.Count(), 0u);
}

TEST_F(QuestionTest, NoResourceTypeReadsTheFirstVoteConfigFirst) {
  routes.Set("getvoteconfig",
             LoopbackServer::Reply::Page(
                 200, "<r><VoteConfig version=\"1\"><PostInfo ResourceType=\"t\" "
                      "ResourceID=\"i\" Sid=\"s\"/><title value=\"x\"/></VoteConfig>"
                      "<VoteConfig version=\"1\"/></r>"));
  routes.Set("dovote", LoopbackServer::Reply::Page(200, "ok"));
  RequestQuestionResultMsg request;
  // The resource type is left unset, which is what makes the worker ask for the configuration
  // before it posts the vote.
  request.content = L"c";
  Submit(request);
  ASSERT_TRUE(host.window.WaitForType<ResponseIsShowQuestionHoverMsg>(1));
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query, "act=getvoteconfig&lan=en&K2ver=3.2.1");
  const auto form = ReadForm(requests[1].body);
  EXPECT_EQ(form.at("ResourceType"), "t");
  EXPECT_EQ(form.at("ResourceID"), "i");
  EXPECT_EQ(form.at("SID"), "s");
  auto* posted = host.window.All<ResponseIsShowQuestionHoverMsg>().at(0);
  // The message holds the full version although the query above carried it cut to "3.2.1".
  EXPECT_EQ(posted->version, L"3.2.1.0");
  EXPECT_TRUE(posted->show);
  EXPECT_EQ(posted->resourceId, L"i");
  // The configuration does have a title, yet this path leaves it empty in the message. The second
  // VoteConfig brings no further message either, as the count below shows.
  EXPECT_TRUE(posted->title.empty());
  EXPECT_EQ(host.window.Count(), 1u);

  // The first child node must be the configuration: otherwise no message
  // and empty resource fields.
  for (const char* xml : {"<r><Other/><VoteConfig version=\"1\"><PostInfo ResourceType=\"t\"/>"
                          "</VoteConfig></r>",
                          "<r><VoteConfig version=\"2\"/></r>", "<r", ""}) {
    SCOPED_TRACE(xml);
    host.familyA.clearRequests();
    routes.Set("getvoteconfig", LoopbackServer::Reply::Page(200, xml));
    Submit(request);
    auto more = host.familyA.requests();
    ASSERT_EQ(more.size(), 2u);
    // Searching backwards from position 0 can match at the very start alone, so this tests a
    // prefix. The vote is still posted when the configuration is unusable, with its three resource
    // fields present but empty.
    EXPECT_EQ(more[1].body.rfind("ResourceType=&ResourceID=&SID=&", 0), 0u) << more[1].body;
    // The one message is still that of the first submission; the count would rise if a broken
    // configuration posted another.
    EXPECT_EQ(host.window.Count(), 1u);
  }
}

// Checks the cut without network or encoding, using the same five versions as the hover test, so a
// failure here separates a wrong cut from a wrong query.
TEST(VoteConfigTest, CutAtLastDot) {
  EXPECT_EQ(VoteConfig::CutAtLastDot(L"5.2.0.1234"), L"5.2.0");
  EXPECT_EQ(VoteConfig::CutAtLastDot(L"5"), L"5");
  EXPECT_EQ(VoteConfig::CutAtLastDot(L".5"), L".5");
  EXPECT_EQ(VoteConfig::CutAtLastDot(L"5."), L"5");
  EXPECT_EQ(VoteConfig::CutAtLastDot(L""), L"");
}

}  // namespace
