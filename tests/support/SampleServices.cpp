/*
 * Answers the module's web requests with fixed sample data from a loopback server. One table maps
 * a path, and where needed a piece of the query, to a service name. ServeOn registers the paths; a
 * request then runs through ReplyFor, which finds the name, builds the healthy body with Answer
 * and lastly applies the fault set for that name. The faults, the hold flag and the list of
 * unknown requests are shared between the test and the request handlers under mu_.
 */
#include "support/SampleServices.h"

#include <cstdint>
#include <cstdlib>

#include "support/NetStreamWriter.h"
#include "support/PlainBase64.h"
#include "support/ZipBuilder.h"

namespace ostrel_test {

namespace {

// One row of the routing table. The name is the key that Answer and the faults use. Path and
// queryHas are compared with case, so "/Controller.ashx" and "/controller.ashx" are different
// paths; queryHas may stand anywhere in the query.
struct Service {
  const char* name;
  const char* path;
  const char* queryHas;  // "" when the path is the service's alone
};

// Order matters where a path is shared: the first match wins, so a service
// told apart by its query comes before the one that takes the rest.
const Service kServices[] = {
    {"rankings", "/protocol/GetRankSofts", ""},
    {"rankings-store", "/controller.ashx", "act=getranksofts"},
    {"editor-picks", "/protocol/GetRecommendSoftsByEditer", ""},
    {"editor-picks-store", "/controller.ashx", "act=getrecommendsoftsbyediter"},
    {"hot-recommended", "/protocol/gethotrecommended", ""},
    {"hot-recommended-store", "/controller.ashx", "act=gethotrecommended"},
    {"update-check", "/service.ashx", "act=404&"},
    {"update-check-ios", "/appupdate2/service.ashx", ""},
    {"web-app-search", "/service.ashx", ""},
    {"update-notes", "/app/controller.ashx", "act=getsoftuprgadeinfo"},
    {"web-app-recommend", "/app/controller.ashx", ""},
    {"web-app-recommend-store", "/controller.ashx", "act=getreccommendsoftsbyimei"},
    {"device-picture-ios", "/Controller.ashx", "action=getiosmobilesnapinfo"},
    {"device-picture-android", "/controller.ashx", "action=getmobielsnap"},
    {"device-picture-file", "/img/phone.png", ""},
    {"recommend-softs", "/protocol/GetRecommendSoftsAndActivity", ""},
    {"recommend-softs-store", "/controller.ashx", "act=GetRecommendSoftsAndActivityForPC5"},
    {"app-grade", "/grade", ""},
    {"daily", "/protocol/getdailyandguessinfo", ""},
    {"daily-store", "/controller.ashx", "act=getdailyandguessinfo"},
    {"need-install", "/app/service/do", ""},
    {"need-install-store", "/controller.ashx", "act=checkpcsuitepop"},
    {"module-menu", "/controller.ashx", "act=getnewclientmenu"},
    {"top-menu", "/controller.ashx", "act=getnewtopmenu"},
    {"skins", "/protocol/GetPCSuiteSkin", ""},
    {"clean-up", "/protocol/GetRecommendSoftsForClearUp", ""},
    {"distributor-mac", "/protocol/GetDistributorMac", ""},
    {"toolbox-version", "/tools/version", ""},
    {"toolbox-list", "/tools/data", ""},
    {"toolbox-icon", "/tools/icon.png", ""},
    {"support-links", "/protocol/GetPhoneSupportLinkUrl", ""},
    {"support-picture", "/support/picture.png", ""},
    {"web-image", "/web/image.png", ""},
    {"pre-install", "/protocol/GetRecommendSoftsPreInstall", ""},
    {"pre-install-icon", "/icons/pre.png", ""},
    {"vote-binary", "/protocol/getvoteconfig", ""},
    {"vote", "/controller.ashx", "act=dovote"},
    {"vote-config", "/controller.ashx", "act=getvoteconfig"},
    {"announcements", "/controller.ashx", "act=getannouncement"},
    {"contact-version", "/controller.ashx", "name=contactrecommended"},
    {"contact-package", "/pkg/contacts.zip", ""},
    {"connect-tutorial", "/nav/controller.ashx", "action=GetTutorial"},
    {"web-page-version", "/nav/controller.ashx", "action=GetPcResource"},
    {"tutorial", "/nav/controller.ashx", "action=gettutorial"},
    {"skip-link", "/go", ""},
    {"channel-download", "/protocol/getchannelDownload", ""},
    {"recommend-soft", "/list", ""},
    {"risk-file", "/tips.json", ""},
    {"copycat", "/protocol/GetPCSuiteAppCheckInfo", ""},
    {"batch-list", "/batch/list.xml", ""},
    {"sell-record", "/controller.ashx", "Action=getphonedevice"},
    {"sell-site", "/Ajax/SNSearch/", ""},
    {"qpk-version", "/soft/all/controller.ashx", "getversion=true"},
    {"qpk-list", "/soft/all/controller.ashx", "getversion=false"},
    {"appsync", "/nav/download.aspx", "id=appsync"},
    {"app-download-info", "/Soft/All/Controller.ashx", "action=getsoftsxmlbyidentifier"},
    {"music-decoder", "/index.ashx", "softid=1003"},
    {"music-decoder-package", "/pkg/musicdec.zip", ""},
};

const char* const kAppNames[] = {"Pocket Atlas", "Tide Tables", "Quiet Notes"};

// Writes one application record: the id, then the first `texts` of nine strings. texts must lie
// between 0 and 9, the size of values. Rankings passes 8 and so leaves out the last string;
// EditorPicks passes all 9.
void ListItem(NetStreamWriter& w, int id, int texts) {
  // Ids start at 1: id 1 takes the first name and id 4 would take it again. An id of 0 would give
  // index -1.
  const std::string name = kAppNames[(id - 1) % 3];
  const std::string values[9] = {
      name,     "Utilities", "1." + std::to_string(id),
      "4.5",    "Free",      "http://icons.invalid/" + std::to_string(id) + ".png",
      "6.1 MB", "sample",    "editor's choice"};
  w.BeginStruct().Int(id);
  for (int i = 0; i < texts; ++i) w.String(values[i]);
  w.EndStruct();
}

std::string Rankings() {
  NetStreamWriter w;
  // Int(2) writes the same bytes as BeginList(2): it counts the group structures added below, so a
  // third group name needs a 3 here.
  w.Int(1).BeginStruct().Int(2);
  for (const char* group : {"softs", "games"}) {
    w.BeginStruct().String(group).BeginList(3);
    // Both groups hold ids 1 to 3, so each application appears once in each group.
    for (int id = 1; id <= 3; ++id) ListItem(w, id, 8);
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

std::string EditorPicks() {
  NetStreamWriter w;
  // There is no group level here, unlike in Rankings: the list stands directly in the outer
  // structure.
  w.Int(1).BeginStruct().BeginList(3);
  for (int id = 1; id <= 3; ++id) ListItem(w, id, 9);
  w.EndStruct();
  return w.bytes();
}

std::string HotRecommended() {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(3);
  for (int i = 0; i < 3; ++i) {
    // The order and width of these calls are the record's whole layout, as the stream carries no
    // field names or type marks. Writing an Int where the Int64 stands would shift everything
    // after it by 4 bytes.
    w.BeginStruct()
        .String(kAppNames[i])
        .String("Utilities")
        .String("A sample application")
        .String("sample")
        .Int64(1000 + i)
        .String("1.0." + std::to_string(i))
        .Int(4)
        .Int(5)
        .String("6.1 MB")
        .String("Free")
        .Int(i)
        .String("http://icons.invalid/hot.png")
        .Byte(1);
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

std::string SearchList() {
  // cnt repeats the number of entries in data by hand, so adding an entry means changing both.
  return R"({"code":0,"cnt":3,"data":[{"f_id":11,"id":11,"f_name":"Pocket Atlas"},)"
         R"({"f_id":12,"id":12,"f_name":"Tide Tables"},{"f_id":13,"id":13,"f_name":"Quiet Notes"}]})";
}

// Updates for the local packages "sample.app.0" and "sample.app.1".
std::string UpdateCheck() {
  std::string out = R"({"Code":0,"Result":[)";
  for (int i = 0; i < 2; ++i) {
    if (i != 0) out += ",";
    // The same identifiers appear in the copycat and qpk-list answers, and the first one in
    // app-download-info, so a rename has to reach all of them to keep the samples about the same
    // packages.
    out += R"({"Identifier":"sample.app.)" + std::to_string(i) +
           R"(","Update":"1","OldVersion":"1.0","NewVersion":"2.0","IncSize":"","Free":"0"})";
  }
  return out + "]}";
}

std::string RecommendSofts() {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(3);
  for (int i = 0; i < 3; ++i) {
    w.BeginStruct();
    // The filler texts are numbered by position, "text 2" to "text 12", so a reader that takes the
    // wrong field shows which one it took.
    for (int t = 1; t <= 12; ++t)
      w.String(t == 1 ? std::string(kAppNames[i]) : "text " + std::to_string(t));
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

std::string RecommendSoftsStore() {
  NetStreamWriter w;
  // The store route has its own shape: an int and a title stand before the list, and each record
  // mixes three ints with nine strings. This body and that of RecommendSofts cannot be exchanged.
  w.Int(1).BeginStruct().Int(5).String("Recommended").BeginList(3);
  for (int i = 0; i < 3; ++i) {
    w.BeginStruct().Int(i + 1).String(kAppNames[i]).Int(0).String("s2").String("s3").String("s4");
    w.String("s5").Int(3).String("s6").String("s7").String("s8").String("s9").EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

// Two lists of records: id, seven texts, an int64, an int, two texts.
std::string DailyLists() {
  NetStreamWriter w;
  w.Int(1).BeginStruct();
  for (int list = 0; list < 2; ++list) {
    w.BeginList(2);
    for (int i = 0; i < 2; ++i) {
      // The first list gets ids 1 and 2, the second 11 and 12, so an id tells which list an entry
      // came from although the names repeat.
      w.BeginStruct().Int(list * 10 + i + 1).String(kAppNames[i]);
      for (int t = 2; t <= 7; ++t) w.String("text " + std::to_string(t));
      w.Int64(100 + i).Int(i).String("text 8").String("text 9").EndStruct();
    }
  }
  w.EndStruct();
  return w.bytes();
}

// The picture's address is the serving server's own.
std::string DevicePicture(const LoopbackServer& server) {
  // The path has to stay that of the device-picture-file row, which answers when this address is
  // fetched.
  return "<r><ImageUrl>" + server.url("/img/phone.png") +
         "</ImageUrl><ScreenWidth>640</ScreenWidth><ScreenHeight>1136</ScreenHeight>"
         "<ScreenStartX>31</ScreenStartX><ScreenStartY>97</ScreenStartY></r>";
}

std::string Skins() {
  NetStreamWriter w;
  // The count and the loop share kSampleSkins, so they cannot drift apart.
  w.Int(1).BeginStruct().BeginList(static_cast<int32_t>(kSampleSkins));
  for (size_t n = 1; n <= kSampleSkins; ++n) {
    w.BeginStruct();
    for (int f = 1; f <= 7; ++f) w.String("skin " + std::to_string(n) + " field " + std::to_string(f));
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

// One tool for each platform key; the icons are the serving server's.
std::string ToolboxList(const LoopbackServer& server) {
  std::string items;
  // Runs in step with kAppNames: tool-1 is "Tide Tables" for "iphone". Both arrays need an entry
  // for each pass of the loop.
  const char* platforms[] = {"all", "iphone", "android"};
  for (int i = 0; i < 3; ++i) {
    if (i != 0) items += ",";
    items += R"({"value":"tool-)" + std::to_string(i) + R"(","name":")" + kAppNames[i] +
             R"(","platform":")" + platforms[i] + R"(","icon":")" + server.url("/tools/icon.png") +
             R"(","url":"http://tools.invalid/)" + std::to_string(i) +
             R"(.zip","filesize":"1.2 MB","desc":"A sample tool","fileversion":"1.0"})";
  }
  // The version is the 13 that toolbox-version also reports, here as a string and there as a bare
  // number; change them together.
  return R"({"version":"13","Code":0,"Item":[)" + items + "]}";
}

// One group of two links, three texts each.
std::string SupportLinks() {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(2);
  // The number of words here must equal the list count above. "guide" yields the texts "guide 1",
  // "guide 2" and "guide 3".
  for (const char* t : {"guide", "drivers"})
    w.BeginStruct().String(std::string(t) + " 1").String(std::string(t) + " 2").String(std::string(t) + " 3").EndStruct();
  w.EndStruct();
  return w.bytes();
}

std::string PreInstall(const LoopbackServer& server) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(2);
  for (int32_t id = 1; id <= 2; ++id) {
    // The filler words give a string's place among the record's strings, ints not counted: the
    // name is first, the icon address second, "three" third, and "pre-1" seventh.
    w.BeginStruct().Int(id).String(kAppNames[id - 1]).String(server.url("/icons/pre.png"));
    w.String("three").Int(9).String("four").String("five").String("six");
    w.String("pre-" + std::to_string(id)).String("eight").EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

// One questionnaire, shown.
std::string VoteBinary() {
  NetStreamWriter w;
  // The two single bytes put the length field of the string at offset 6 of the structure, so a
  // reader cannot count on 4-byte alignment.
  w.Int(1).BeginStruct().Byte(1).Byte(0);
  w.String(
      "<root><VoteConfig version=\"1.0\"><title value=\"Sample\"/><pos type=\"2\" x=\"10\" "
      "y=\"-3\"/><modules><module main=\"Apps\" sub=\"s\" param=\"p\"/></modules>"
      "<PostInfo resourceid=\"r1\" RESOURCETYPE=\"rt\" sid=\"9\"/></VoteConfig></root>");
  w.EndStruct();
  return w.bytes();
}

std::string Announcements() {
  // The image bytes travel as Base64 because a raw 0x89 would not be valid UTF-8 inside the JSON.
  // One entry has only Icon and the other only ButtonImage, so a reader meets both keys missing
  // once.
  return R"({"Version":4,"data":[{"ID":7,"Icon":")" + PlainBase64("\x89PNG sample icon") +
         R"("},{"ID":9,"ButtonImage":")" + PlainBase64("sample button") + R"("}]})";
}

// Archives are built once: each holds the time it was made, and a zip kept
// on disk is found current by its length.
const std::string& AppsyncPackage() {
  // A static local is initialised once even when several threads arrive together, so every request
  // gets identical bytes.
  static const std::string bytes =
      ZipBytes({{"vxapp1.deb", "deb 1"}, {"vxapp2.deb", "deb 2"}, {"readme.txt", "read me"}});
  return bytes;
}

const std::string& MusicDecoderPackage() {
  // The trailing slash makes the first entry a folder. The codecs folder has no entry of its own,
  // so an unpacker has to create it from the path of the file inside.
  static const std::string bytes = ZipBytes({{"musicdec/", ""},
                                             {"musicdec/decoder.dll", "decoder bytes"},
                                             {"musicdec/codecs/aac.dat", "aac table"}});
  return bytes;
}

}  // namespace

// Picks every fifth service in table order and deals out the four faults in turn: index 4 gets
// faults[0], index 9 gets faults[1], and index 24 starts again at faults[0]. The choice goes by
// position, so a row inserted into kServices moves the faults to other services.
std::map<std::string, Misbehaviour> SampleServices::OneInFive() {
  const Misbehaviour faults[] = {Misbehaviour::CloseMidBody, Misbehaviour::Stall,
                                 Misbehaviour::Garbage, Misbehaviour::ServerError};
  std::map<std::string, Misbehaviour> out;
  for (size_t i = 4; i < Names().size(); i += 5) out[Names()[i]] = faults[(i / 5) % 4];
  return out;
}

const std::vector<std::string>& SampleServices::Names() {
  // Built once in table order, which OneInFive relies on; the returned reference stays valid until
  // the program ends.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Service& s : kServices) out.push_back(s.name);
    return out;
  }();
  return names;
}

std::string SampleServices::ServiceFor(const LoopbackServer::Request& request) {
  for (const Service& s : kServices) {
    if (request.path != s.path) continue;
    // An empty queryHas takes any query on its path. On "/service.ashx", "act=404&x=1" finds
    // update-check, while "act=4041" lacks the "&" after 404 and falls through to web-app-search.
    if (*s.queryHas == '\0' || request.query.find(s.queryHas) != std::string::npos) return s.name;
  }
  return "";
}

// Gives the healthy body for a service name. The request is not passed in, so an answer that
// depends on the query has to be adjusted in ReplyFor; server is there for bodies that carry
// addresses pointing back to it. A name without a branch yields an empty string, which ReplyFor
// still sends with status 200, so a new table row needs a branch here too.
std::string SampleServices::Answer(const std::string& name, const LoopbackServer& server) {
  if (name == "rankings" || name == "rankings-store") return Rankings();
  if (name == "editor-picks" || name == "editor-picks-store") return EditorPicks();
  if (name == "hot-recommended" || name == "hot-recommended-store") return HotRecommended();
  if (name == "update-check" || name == "update-check-ios") return UpdateCheck();
  if (name == "web-app-search" || name == "web-app-recommend" || name == "web-app-recommend-store")
    return SearchList();
  if (name == "recommend-softs") return RecommendSofts();
  if (name == "recommend-softs-store") return RecommendSoftsStore();
  if (name == "need-install" || name == "need-install-store")
    return "http://page.invalid/?tab3=true&actname=new&title2=Sample";
  if (name == "daily" || name == "daily-store" || name == "clean-up") return DailyLists();
  if (name == "module-menu" || name == "top-menu") return kSampleMenu;
  if (name == "skins") return Skins();
  if (name == "distributor-mac") {
    NetStreamWriter w;
    // The body is 12 bytes: the leading int, then a structure of length 8. With 16 header bytes
    // the whole answer is 28.
    w.Int(1).BeginStruct().Int(1).EndStruct();
    return w.bytes();
  }
  if (name == "toolbox-version") return R"({"Code":0,"version":13})";
  if (name == "toolbox-list") return ToolboxList(server);
  if (name == "support-links") return SupportLinks();
  if (name == "support-picture" || name == "web-image") return std::string(300, 'p');
  if (name == "pre-install") return PreInstall(server);
  // Converted from a C string, so a zero byte in the literal would cut the body short; such data
  // would need an explicit length.
  if (name == "pre-install-icon") return "\x89PNG\r\n\x1a\n pre-install icon";
  if (name == "vote-binary") return VoteBinary();
  if (name == "vote") return "ok";
  if (name == "vote-config") return R"(<cfg NoticeEnabled="1"><VoteConfig/></cfg>)";
  if (name == "announcements") return Announcements();
  // Seen only by direct callers of Answer: ReplyFor replaces this body with one whose version
  // follows from the request.
  if (name == "contact-version")
    return R"({"code":0,"Version":1,"Url":")" + server.url("/pkg/contacts.zip") + R"("})";
  // Built anew on each call, unlike the two packages above, so the time stored in it can differ
  // between downloads.
  if (name == "contact-package")
    return ZipBytes({{"ContactRecommended.json", R"(["sample contact"])"}});
  if (name == "connect-tutorial" || name == "tutorial")
    return R"({"code":0,"url":"http://tutorial.invalid/page"})";
  if (name == "web-page-version") return R"({"version":0})";
  // The ampersand in the link is HTML-escaped, so the query after unescaping is a=1&b=2.
  if (name == "skip-link") return R"(<p><a href="http://target.invalid/app?a=1&amp;b=2">here</a>)";
  if (name == "app-download-info")
    return "<?xml version=\"1.0\"?><Result><StatusCode>1</StatusCode><DownloadUrl>"
           "http://files.invalid/sample.ipa</DownloadUrl><Identifier>sample.app.0</Identifier>"
           "<MD5>m5</MD5></Result>";
  // In a raw string the backslash and the n are sent as two characters, which a JSON reader turns
  // into a line break.
  if (name == "update-notes") return R"({"info":"first\nsecond","percentage":"75"})";
  if (name == "channel-download") {
    NetStreamWriter w;
    w.Int(1).BeginStruct().String("channel").String("sample").Int64(5).String("c").String("d");
    w.EndStruct();
    return w.bytes();
  }
  // These entries use sample.other identifiers, so they do not coincide with the sample.app
  // packages of the other answers.
  if (name == "recommend-soft") {
    std::string soft;
    for (int i = 0; i < 2; ++i)
      soft += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i + 1) + R"(","title":")" +
              kAppNames[i] + R"(","identifier":"sample.other.)" + std::to_string(i) +
              R"(","iconurl":"","downloadurl":"http://d.invalid/?safetyTipsCodes=12,7&p=1"})";
    return R"({"Soft":[)" + soft + "]}";
  }
  // The second entry has no Url, so a reader has to cope with the missing key.
  if (name == "risk-file") return R"({"Version":"3","Item":[{"Code":"a1","Url":"u1"},{"Code":"b2"}]})";
  if (name == "copycat") {
    NetStreamWriter w;
    w.Int(1).BeginStruct().BeginList(2);
    for (int i = 0; i < 2; ++i) {
      // With a 12-character identifier a record takes 4 + 4 + 16 + 3 + 15 + 2 = 44 bytes, its
      // length field and the strings' length fields included.
      w.BeginStruct().Int(5).String("sample.app." + std::to_string(i)).Byte(1).Byte(0).Byte(1);
      w.String("sample info").Byte(1).Byte(0).EndStruct();
    }
    w.EndStruct();
    return w.bytes();
  }
  if (name == "batch-list") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><content>";
    // Two escapings are layered here: the ampersands between the query's parts are escaped for
    // XML, and the inner address is percent-encoded so that its colon and slashes stay inside the
    // url value.
    for (const char* id : {"1", "2"})
      xml += std::string("<item><url>http://res.invalid/get?action=download&amp;module=soft&amp;resid=") +
             id + "&amp;url=http%3A%2F%2Ff.invalid%2F" + id + "</url></item>";
    return xml + "</content>";
  }
  if (name == "sell-record") return "<r><CovEndDate>2016-05-20</CovEndDate><Hash>h</Hash></r>";
  if (name == "sell-site") return "no record";
  // The list in the next answer carries the same 9 in its ver attribute; change both together.
  if (name == "qpk-version") return "<Version>9</Version>";
  if (name == "qpk-list")
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><list name=\"qpk\" ver=\"9\">"
           "<soft identifier=\"sample.app.0\"/><soft identifier=\"sample.app.1\"/></list></root>";
  if (name == "appsync") return AppsyncPackage();
  // The package's address is the serving server's own.
  if (name == "music-decoder")
    return R"({"Code":"0","Result":{"fileUrl":")" + server.url("/pkg/musicdec.zip") + R"("}})";
  if (name == "music-decoder-package") return MusicDecoderPackage();
  if (name == "toolbox-icon") return "\x89PNG\r\n\x1a\n sample icon";
  if (name == "app-grade") return R"({"code":0,"msg":"thank you"})";
  if (name == "device-picture-ios" || name == "device-picture-android")
    return DevicePicture(server);
  if (name == "device-picture-file") {
    // A picture counts only above 5000 bytes.
    std::string png = "\x89PNG\r\n\x1a\n";
    // Pads behind the signature to 6000 bytes in all. The faults that act at half the body set
    // faultAfter to 3000, which is below the limit.
    png.resize(6000, 'p');
    return png;
  }
  return "";
}

// Registers each distinct path once although many rows share one, because the choice by query is
// made for each request in ServiceFor.
void SampleServices::ServeOn(LoopbackServer& server) {
  std::vector<std::string> paths;
  for (const Service& s : kServices) {
    bool seen = false;
    for (const std::string& p : paths) seen = seen || p == s.path;
    if (!seen) paths.push_back(s.path);
  }
  for (const std::string& path : paths) {
    // The handler keeps this object's address and a reference to server, so both must live for as
    // long as a request may arrive.
    server.Serve(path,
                 [this, &server](const LoopbackServer::Request& r) { return ReplyFor(r, server); });
  }
}

void SampleServices::SetFault(const std::string& name, Misbehaviour fault) {
  ostrel_platform::MutexLock g(mu_);
  // A later call replaces the earlier fault. A name that is not in the table is stored without
  // effect, because ReplyFor looks up only names that ServiceFor returned.
  faults_[name] = fault;
}

void SampleServices::ClearFaults() {
  ostrel_platform::MutexLock g(mu_);
  faults_.clear();
}

void SampleServices::Hold() {
  ostrel_platform::MutexLock g(mu_);
  // Holds back requests that reach the wait in ReplyFor from now on; those already past it are
  // answered as usual.
  held_ = true;
}

void SampleServices::Unhold() {
  {
    ostrel_platform::MutexLock g(mu_);
    held_ = false;
  }
  // Several requests may be waiting, so all are woken, and only after the lock is gone, so that
  // they need not block on it at once.
  unheld_.notify_all();
}

std::vector<std::string> SampleServices::Unserved() const {
  ostrel_platform::MutexLock g(mu_);
  // Returned as a copy, so the caller can walk it while handlers add to the original.
  return unserved_;
}

LoopbackServer::Reply SampleServices::ReplyFor(const LoopbackServer::Request& request,
                                               const LoopbackServer& server) {
  const std::string name = ServiceFor(request);
  Misbehaviour fault = Misbehaviour::None;
  {
    ostrel_platform::MutexLock g(mu_);
    // Set once on entry, so a request is held for about kLongestHold at most and is then answered
    // even though held_ is still true. The wait lets go of mu_, otherwise Unhold could not clear
    // the flag.
    const auto until = std::chrono::steady_clock::now() + kLongestHold;
    while (held_ && g.WaitUntil(unheld_, until)) {
    }
    // An unknown request also sits out the hold before it is noted and refused with 404.
    if (name.empty()) {
      unserved_.push_back(request.method + " " + request.target);
      return LoopbackServer::Reply::Page(404, "<html>no sample</html>");
    }
    // Looked up after the wait, so a fault set during a hold also strikes the requests being held.
    auto it = faults_.find(name);
    if (it != faults_.end()) fault = it->second;
  }
  // Built outside the lock, so making a large body or an archive does not block other requests or
  // the test.
  LoopbackServer::Reply reply = LoopbackServer::Reply::Page(200, Answer(name, server));
  if (name == "contact-version") {
    // The contacts take only the version after the one they hold.
    const size_t at = request.query.find("version=");
    // The 8 skips "version=" itself. "version=4" gives 4 and thus an offer of 5; a missing key or
    // a value that is not a number counts as 0 and gives 1.
    const long long held = at == std::string::npos ? 0 : std::atoll(request.query.c_str() + at + 8);
    reply.body = R"({"code":0,"Version":)" + std::to_string(held + 1) + R"(,"Url":")" +
                 server.url("/pkg/contacts.zip") + R"("})";
  }
  // Applied last, so a fault works on the finished body, including the one rewritten for
  // contact-version.
  switch (fault) {
    case Misbehaviour::None:
      break;
    case Misbehaviour::CloseMidBody:
      reply.fault = LoopbackServer::Fault::CloseMidBody;
      // Half the body, rounded down: 150 for the 300-byte picture, 1 for "ok".
      reply.faultAfter = reply.body.size() / 2;
      break;
    case Misbehaviour::Stall:
      reply.fault = LoopbackServer::Fault::Stall;
      reply.faultAfter = reply.body.size() / 2;
      reply.stallLimit = std::chrono::seconds(30);
      break;
    case Misbehaviour::Garbage:
      // 0xFF occurs nowhere in valid UTF-8, and four such bytes read as an int32 give -1, so the
      // body is wrong both as text and as a record stream, while the status stays 200.
      reply.body.assign(300, '\xff');
      break;
    case Misbehaviour::ServerError:
      // Replaces the whole reply, so nothing of the sample body is sent.
      reply = LoopbackServer::Reply::Page(500, "<html>down</html>");
      break;
  }
  return reply;
}

}  // namespace ostrel_test
