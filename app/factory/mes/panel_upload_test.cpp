// The panel upload against a loopback MES: the request text it sends and the verdict
// it draws from each kind of reply.

#include "app/factory/mes/panel_upload.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "app/factory/mes/mes_test_peer.h"
#include "app/shell/core/logger.h"

namespace {

using mes_test::MesPeer;
using mes_test::PanelResult;
using mes_test::Soap12;

// Redirects the process-wide logger into a string for as long as the object lives. The destructor
// sets the sink to null and not to an earlier one, so two of these must not overlap.
class UploadLog : public ICustomOutputDest {
 public:
  UploadLog() {
    // The flags are read before they are changed, so the destructor can put the caller's setting
    // back.
    flags_ = CLogger::GetInstance()->OutputFlags();
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~UploadLog() override {
    // The logger must let go of the pointer here, or it would keep writing into a destroyed
    // object.
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(flags_);
  }
  void output(const std::string& text, int) override { text_ += text; }
  bool Has(const std::string& s) const { return text_.find(s) != std::string::npos; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  uint32_t flags_ = 0;
};

// The JSON verdict travels as text inside an XML element, so its markup characters must be
// escaped. Working one character at a time keeps an inserted "&" from being escaped again: "<"
// gives "&lt;", not "&amp;lt;". Quotes stay as they are, since element text may hold them.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

TEST(PanelUpload, DefaultDataIsTheStyledObjectOfFiveZeros) {
  // jsoncpp writes an object's members in the order of their names, so EMPNO comes first although
  // the struct starts with the station. The tabs and the final newline are part of the expected
  // text.
  EXPECT_EQ(MesPanelRequestText(TMesPanelData{}),
            "{\n\t\"EMPNO\" : \"0\",\n\t\"PANEL_SN\" : \"0\",\n\t\"TOOLING\" : \"0\",\n\t\"TSID\" : \"0\",\n"
            "\t\"TYPE\" : \"0\"\n}\n");
}

TEST(PanelUpload, TheRequestCarriesTheStationData) {
  MesPeer peer(Soap12(PanelResult(Escaped(R"({"Result":"OK","Info":"done"})"))));
  UploadLog log;
  TMesPanelData data;
  data.operatorNum = "E7";
  // The brackets show the escaping on the way out: the JSON text must not break the XML around it.
  data.stationId = "S<1>";
  EXPECT_TRUE(UploadPanelToMes(data, peer.Endpoint()));
  EXPECT_NE(peer.Body().find("\"EMPNO\" : \"E7\""), std::string::npos) << peer.Body();
  EXPECT_NE(peer.Body().find("\"TSID\" : \"S&lt;1&gt;\""), std::string::npos) << peer.Body();
  EXPECT_TRUE(log.Has("SOAP=0")) << log.Text();
}

TEST(PanelUpload, VerdictFollowsTheReply) {
  // Two kinds of failure are told apart by the log: a result text that is not an accepted verdict
  // logs the "NG" line, while a reply without any result text logs the transfer failure. The
  // comparison with "OK" is case-sensitive. The "100% in" case also shows that a percent sign in
  // the reply reaches the log unchanged.
  const struct {
    const char* name;
    std::string reply;  // the whole SOAP reply
    bool accepted;
    const char* logged;
  } cases[] = {
      {"OK", Soap12(PanelResult(Escaped(R"({"Result":"OK","Info":"100% in"})"))), true, "Info:100% in"},
      {"NG", Soap12(PanelResult(Escaped(R"({"Result":"NG","Info":"bad"})"))), false, "MES传输的数据返回NG"},
      {"lower-case ok", Soap12(PanelResult(Escaped(R"({"Result":"ok","Info":""})"))), false, "MES传输的数据返回NG"},
      {"not JSON", Soap12(PanelResult("OK")), false, "MES传输的数据返回NG"},
      {"no Result member", Soap12(PanelResult(Escaped(R"({"Info":"x"})"))), false, "MES传输的数据返回NG"},
      {"no result text", Soap12("<PanelCossStationResponse xmlns=\"MES_WEBSERVICE\"/>"), false, "MES传输数据失败"},
      {"fault", Soap12("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
                       "<soap:Text xml:lang=\"en\">down</soap:Text></soap:Reason></soap:Fault>"),
       false, "MES传输数据失败"},
  };
  for (const auto& c : cases) {
    // Each case gets its own peer and log, so text logged by an earlier case cannot satisfy a
    // later one.
    MesPeer peer(c.reply);
    UploadLog log;
    EXPECT_EQ(UploadPanelToMes(TMesPanelData{}, peer.Endpoint()), c.accepted) << c.name;
    EXPECT_TRUE(log.Has(c.logged)) << c.name << ": " << log.Text();
    if (c.accepted) {
      EXPECT_TRUE(log.Has("Result:OK")) << c.name;
    }
  }
}

TEST(PanelUpload, UnreachableMesIsASendFailure) {
  int port = 0;
  { MesPeer gone(""); port = std::stoi(gone.Endpoint().substr(17)); }
  UploadLog log;
  EXPECT_FALSE(UploadPanelToMes(TMesPanelData{}, "http://127.0.0.1:" + std::to_string(port) + "/x"));
  EXPECT_TRUE(log.Has("MES传输数据失败")) << log.Text();
  EXPECT_FALSE(log.Has("SOAP=0")) << log.Text();
}

// A service that takes the connection and the request but never answers: the upload
// gives up after its wait instead of holding the operator's thread.
TEST(PanelUpload, AServiceThatNeverAnswersIsASendFailure) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  // The port stays zero, which lets the system choose a free one; getsockname then writes the
  // choice back into the same structure.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 4), 0);  // the system takes the connection; nobody reads
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  UploadLog log;
  // The one-second reply wait keeps the test short; the default would hold it for 30.
  EXPECT_FALSE(UploadPanelToMes(TMesPanelData{}, "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) +
                                                     "/MESWebService/webservice.asmx",
                                1));
  ::close(listener);
  EXPECT_TRUE(log.Has("MES传输数据失败")) << log.Text();
}

// Refused hosts give an empty endpoint. Port 70000 is above the limit of 65535, and an IPv6
// address needs its brackets because its own colons could not be told from the one before the
// port.
TEST(MesEndpoint, OnlyAHostAndPortComeFromTheSetting) {
  struct Case {
    const char* host;
    const char* endpoint;  // empty: refused
  } cases[] = {
      {"mes01", "http://mes01/MESWebService/webservice.asmx"},
      {"10.1.2.3:8080", "http://10.1.2.3:8080/MESWebService/webservice.asmx"},
      {"mes.plant-a.local", "http://mes.plant-a.local/MESWebService/webservice.asmx"},
      {"[fe80::1]:81", "http://[fe80::1]:81/MESWebService/webservice.asmx"},
      {"", ""},
      {"mes/other/path", ""},
      {"user@mes", ""},
      {"mes?x=1", ""},
      {"mes:", ""},
      {"mes:70000", ""},
      {"mes:80x", ""},
      {"-mes", ""},
      {"[fe80::1", ""},
      {"[fe80::1]x", ""},
      {"mes 01", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MesEndpointForHost(c.host), c.endpoint) << c.host;
}

}  // namespace
