// The MES client on the wire: what WebService1SoapProxy sends and how it reads the
// replies a real HTTP peer gives it.

#include <gtest/gtest.h>

#include <string>

#include "app/factory/mes/mes_test_peer.h"
#include "soapWebService1SoapProxy.h"

namespace {

using mes_test::MesPeer;
using mes_test::PanelResult;
using mes_test::Soap12;

// The proxy keeps the endpoint's pointer for later calls, so the text outlives it.
int CallPanel(const std::string& endpoint, WebService1SoapProxy& proxy, const char* param,
              _ns1__PanelCossStationResponse& out) {
  // The generated field is a plain char*, hence the cast; the request only has to live for this
  // call. The result text in out is memory of the proxy's gSOAP context, so callers keep the proxy
  // alive while they read it.
  _ns1__PanelCossStation request;
  request.param = const_cast<char*>(param);
  return proxy.PanelCossStation(endpoint.c_str(), nullptr, &request, out);
}

TEST(MesClient, RequestIsAHeaderlessSoap12EnvelopeWithTheActionAndItsLength) {
  MesPeer peer(Soap12(PanelResult("fine")));
  const std::string endpoint = peer.Endpoint();
  // SOAP_C_UTFSTRING makes the proxy take and give char* text as UTF-8, which the "中" below needs
  // to pass through unchanged.
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
  _ns1__PanelCossStationResponse response;
  // The text mixes characters that must be escaped with ones that go as they are. The carriage
  // return has to leave as a character reference, since an XML reader turns a raw one into a line
  // feed; the tab and the UTF-8 bytes need no escape here.
  ASSERT_EQ(CallPanel(endpoint, proxy, "a&b<c>d\re\tf 中", response), SOAP_OK);
  ASSERT_NE(response.PanelCossStationResult, nullptr);
  EXPECT_STREQ(response.PanelCossStationResult, "fine");

  const std::string head = peer.Head();
  const std::string body = peer.Body();
  EXPECT_EQ(head.rfind("POST /MESWebService/webservice.asmx HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("Content-Type: application/soap+xml; charset=utf-8; action=\"MES_WEBSERVICE/PanelCossStation\""),
            std::string::npos)
      << head;
  EXPECT_NE(head.find("SOAPAction: \"MES_WEBSERVICE/PanelCossStation\""), std::string::npos) << head;
  // The length counts bytes, so "中" adds three. The stored head keeps the line break after its
  // last header, so this search works wherever the header stands.
  EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << head;
  EXPECT_NE(body.find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos) << body;
  EXPECT_EQ(body.find("Header"), std::string::npos) << "no SOAP header: " << body;
  EXPECT_NE(body.find("<ns1:PanelCossStation><ns1:param>a&amp;b&lt;c&gt;d&#xD;e\tf 中</ns1:param></ns1:PanelCossStation>"),
            std::string::npos)
      << body;
}

TEST(MesClient, NullEndpointGoesToTheStoredOneAndNullTextSendsNoChild) {
  MesPeer peer(Soap12(PanelResult("")));
  const std::string endpoint = peer.Endpoint();
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
  EXPECT_EQ(proxy.soap_endpoint, nullptr);
  _ns1__PanelCossStationResponse first;
  ASSERT_EQ(CallPanel(endpoint, proxy, "x", first), SOAP_OK);
  // param is left null here, and the request then holds an empty operation element without a param
  // child.
  _ns1__PanelCossStation empty;
  _ns1__PanelCossStationResponse second;
  // This overload takes no endpoint and relies on the pointer kept from the first call, so the
  // endpoint string must still be alive here.
  ASSERT_EQ(proxy.PanelCossStation(&empty, second), SOAP_OK) << "the endpoint of the first call is kept";
  EXPECT_EQ(peer.Requests(), 2);
  EXPECT_NE(peer.Body().find("<ns1:PanelCossStation></ns1:PanelCossStation>"), std::string::npos) << peer.Body();
  // An empty result element gives a non-null pointer to empty text; a reply with no result
  // element, as in the table of the next test, gives null.
  ASSERT_NE(second.PanelCossStationResult, nullptr);
  EXPECT_STREQ(second.PanelCossStationResult, "") << "an empty result element is the empty text";
}

TEST(MesClient, RepliesAreReadByNamespaceWhateverTheirForm) {
  // Each row pairs a reply with the expected return code and text. Elements are matched by
  // namespace and local name, so the prefix m makes no difference, but the namespace OTHER does.
  // Unknown children are skipped with what they contain, and of two results the first counts:
  // "three", not "four".
  const struct {
    const char* name;
    std::string reply;
    int code;
    const char* result;  // null: no result text
  } cases[] = {
      {"SOAP 1.1 envelope",
       "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>" + PanelResult("one") +
           "</e:Body></e:Envelope>",
       SOAP_OK, "one"},
      {"prefixed response", Soap12("<m:PanelCossStationResponse xmlns:m=\"MES_WEBSERVICE\"><m:PanelCossStationResult>"
                                   "two</m:PanelCossStationResult></m:PanelCossStationResponse>"),
       SOAP_OK, "two"},
      {"foreign children around the result, two results",
       Soap12("<PanelCossStationResponse xmlns=\"MES_WEBSERVICE\"><x>1<y/></x><PanelCossStationResult>three"
              "</PanelCossStationResult><PanelCossStationResult>four</PanelCossStationResult>"
              "</PanelCossStationResponse>"),
       SOAP_OK, "three"},
      {"no result child", Soap12("<PanelCossStationResponse xmlns=\"MES_WEBSERVICE\"/>"), SOAP_OK, nullptr},
      {"response in another namespace",
       Soap12("<PanelCossStationResponse xmlns=\"OTHER\"><PanelCossStationResult>x</PanelCossStationResult>"
              "</PanelCossStationResponse>"),
       SOAP_TAG_MISMATCH, nullptr},
      {"header child that must be understood",
       Soap12(PanelResult("x"), "<soap:Header><h:Auth xmlns:h=\"urn:h\" soap:mustUnderstand=\"1\">k</h:Auth>"
                                "</soap:Header>"),
       SOAP_MUSTUNDERSTAND, nullptr},
  };
  for (const auto& c : cases) {
    MesPeer peer(c.reply);
    const std::string endpoint = peer.Endpoint();
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
    _ns1__PanelCossStationResponse response;
    const int code = CallPanel(endpoint, proxy, "x", response);
    // In this row SOAP_TAG_MISMATCH stands for any failure: the test accepts every code but
    // SOAP_OK. The other rows need their exact code.
    if (c.code == SOAP_TAG_MISMATCH)
      EXPECT_NE(code, SOAP_OK) << c.name;
    else
      EXPECT_EQ(code, c.code) << c.name;
    if (c.result) {
      ASSERT_NE(response.PanelCossStationResult, nullptr) << c.name;
      EXPECT_STREQ(response.PanelCossStationResult, c.result) << c.name;
    } else {
      // The two failing rows do carry a result text in their replies, so this also checks that
      // text from a refused reply does not reach the caller.
      EXPECT_EQ(response.PanelCossStationResult, nullptr) << c.name;
    }
  }
}

TEST(MesClient, FaultFailsTheCallWithItsReasonAndSubcode) {
  // The peer answers HTTP 200 even here, so the failure has to come from the Fault element in the
  // body and not from the HTTP status.
  MesPeer peer(Soap12("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value><soap:Subcode>"
                      "<soap:Value>m:Busy</soap:Value></soap:Subcode></soap:Code><soap:Reason>"
                      "<soap:Text xml:lang=\"en\">station locked</soap:Text></soap:Reason></soap:Fault>"));
  const std::string endpoint = peer.Endpoint();
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
  _ns1__PanelCossStationResponse response;
  EXPECT_NE(CallPanel(endpoint, proxy, "x", response), SOAP_OK);
  ASSERT_NE(proxy.soap_fault_string(), nullptr);
  EXPECT_STREQ(proxy.soap_fault_string(), "station locked");
  ASSERT_NE(proxy.soap_fault_subcode(), nullptr);
  // Only "Busy" is searched for, which leaves open what prefix the proxy reports with it.
  EXPECT_NE(std::string(proxy.soap_fault_subcode()).find("Busy"), std::string::npos);
  EXPECT_EQ(response.PanelCossStationResult, nullptr);
}

TEST(MesClient, OtherOperationsUseTheirOwnActionChildAndResult) {
  {
    MesPeer peer(Soap12("<SnPassStation_nonoResponse xmlns=\"MES_WEBSERVICE\"><SnPassStation_nonoResult>sn"
                        "</SnPassStation_nonoResult></SnPassStation_nonoResponse>"));
    const std::string endpoint = peer.Endpoint();
    WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
    // In the generated C++ names _USCORE stands for an underscore that belongs to the XML name:
    // SnPassStation_USCOREnono goes out as SnPassStation_nono, and EMP_USCORENO below as EMP_NO.
    _ns1__SnPassStation_USCOREnono request;
    request.param = const_cast<char*>("p");
    _ns1__SnPassStation_USCOREnonoResponse response;
    ASSERT_EQ(proxy.SnPassStation_USCOREnono(endpoint.c_str(), nullptr, &request, response), SOAP_OK);
    ASSERT_NE(response.SnPassStation_USCOREnonoResult, nullptr);
    EXPECT_STREQ(response.SnPassStation_USCOREnonoResult, "sn");
    EXPECT_NE(peer.Head().find("SOAPAction: \"MES_WEBSERVICE/SnPassStation_nono\""), std::string::npos) << peer.Head();
    EXPECT_NE(peer.Body().find("<ns1:SnPassStation_nono><ns1:param>p</ns1:param></ns1:SnPassStation_nono>"),
              std::string::npos)
        << peer.Body();
  }
  MesPeer peer(Soap12("<CheckEMPResponse xmlns=\"MES_WEBSERVICE\"><CheckEMPResult>ok</CheckEMPResult>"
                      "</CheckEMPResponse>"));
  const std::string endpoint = peer.Endpoint();
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
  _ns1__CheckEMP request;
  request.EMP_USCORENO = const_cast<char*>("E1");
  _ns1__CheckEMPResponse response;
  ASSERT_EQ(proxy.CheckEMP(endpoint.c_str(), nullptr, &request, response), SOAP_OK);
  // No null check is needed before this: EXPECT_STREQ reports a null pointer as a failure instead
  // of reading it.
  EXPECT_STREQ(response.CheckEMPResult, "ok");
  EXPECT_NE(peer.Body().find("<ns1:CheckEMP><ns1:EMP_NO>E1</ns1:EMP_NO></ns1:CheckEMP>"), std::string::npos)
      << peer.Body();
}

TEST(MesClient, UnreachableServiceFailsTheSend) {
  // A peer is started just to learn a port and is gone at the end of its block, so its listener is
  // closed before the call is made. The 17 skips the scheme with its slashes (7), the loopback
  // address (9) and the colon (1), and stoi stops at the slash after the port.
  int port = 0;
  { MesPeer gone(""); port = std::stoi(gone.Endpoint().substr(17)); }
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
  _ns1__PanelCossStation request;
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/MESWebService/webservice.asmx";
  EXPECT_NE(proxy.send_PanelCossStation(endpoint.c_str(), nullptr, &request), SOAP_OK);
}

// The second binding's calls are the same operations: the same request on the wire and
// the same reading of the reply.
TEST(MesClient, TheSecondBindingSendsAndReadsExactlyAsTheFirst) {
  std::string bodies[2], heads[2];
  for (int binding = 0; binding < 2; ++binding) {
    MesPeer peer(Soap12(PanelResult("same")));
    const std::string endpoint = peer.Endpoint();
    WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
    _ns1__PanelCossStation request;
    // The angle brackets make the comparison of the two bodies cover escaping as well.
    request.param = const_cast<char*>("p<1>");
    _ns1__PanelCossStationResponse response;
    // The trailing underscore picks the second binding's method; index 0 of the arrays holds the
    // first binding's request and index 1 the second's.
    const int result = binding == 0 ? proxy.PanelCossStation(endpoint.c_str(), nullptr, &request, response)
                                    : proxy.PanelCossStation_(endpoint.c_str(), nullptr, &request, response);
    ASSERT_EQ(result, SOAP_OK) << binding;
    ASSERT_NE(response.PanelCossStationResult, nullptr) << binding;
    EXPECT_STREQ(response.PanelCossStationResult, "same") << binding;
    bodies[binding] = peer.Body();
    heads[binding] = peer.Head();
  }
  EXPECT_EQ(bodies[1], bodies[0]);
  // The heads differ only in the peer's port.
  EXPECT_NE(heads[1].find("SOAPAction: \"MES_WEBSERVICE/PanelCossStation\""), std::string::npos) << heads[1];
  EXPECT_NE(heads[1].find("Content-Length: " + std::to_string(bodies[1].size()) + "\r\n"), std::string::npos);

  // An operation whose name carries an escaped underscore keeps its action in both sets.
  MesPeer peer(Soap12("<SnPassStation_nonoResponse xmlns=\"MES_WEBSERVICE\"><SnPassStation_nonoResult>sn"
                      "</SnPassStation_nonoResult></SnPassStation_nonoResponse>"));
  const std::string endpoint = peer.Endpoint();
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
  _ns1__SnPassStation_USCOREnono request;
  request.param = const_cast<char*>("p");
  _ns1__SnPassStation_USCOREnonoResponse response;
  // The trailing underscore of the method name belongs to the second binding and must not reach
  // the action, while the one inside the name must.
  ASSERT_EQ(proxy.SnPassStation_USCOREnono_(endpoint.c_str(), nullptr, &request, response), SOAP_OK);
  EXPECT_STREQ(response.SnPassStation_USCOREnonoResult, "sn");
  EXPECT_NE(peer.Head().find("SOAPAction: \"MES_WEBSERVICE/SnPassStation_nono\""), std::string::npos) << peer.Head();
}

}  // namespace
