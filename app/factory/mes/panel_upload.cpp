/*
 * Reports one panel to the MES over SOAP and reduces the answer to a single yes or no. The host
 * setting is checked and turned into a service URL, the panel data becomes JSON text in the
 * request's one parameter, and the JSON text that comes back is read for its verdict. Transport
 * failures, unreadable replies and refusals are logged, and all of them reach the caller as false.
 */
#include "app/factory/mes/panel_upload.h"

#include <json/json.h>

#include <cctype>
#include <memory>
#include <sstream>

#include "app/shell/core/logger.h"
#include "platform/core/profile.h"
#include "soapWebService1SoapProxy.h"

std::string MesPanelRequestText(const TMesPanelData& data) {
  Json::Value request(Json::objectValue);
  request["TSID"] = data.stationId;
  request["TOOLING"] = data.toolId;
  request["PANEL_SN"] = data.codeInfo;
  request["TYPE"] = data.toolBinding;
  request["EMPNO"] = data.operatorNum;
  return request.toStyledString();
}

namespace {

// The MES's verdict; false when the reply is not a JSON object with a text "Result".
bool ReadMesVerdict(const std::string& reply, std::string& result, std::string& info) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors) || !root.isObject()) return false;
  // The object check above must come first, because JsonCpp allows lookup by key only on objects
  // or null. A missing key yields a null value, which fails the text test.
  const Json::Value& resultValue = root["Result"];
  if (!resultValue.isString()) return false;
  result = resultValue.asString();
  const Json::Value& infoValue = root["Info"];
  info = infoValue.isString() ? infoValue.asString() : std::string();
  return true;
}

}  // namespace

std::string MesEndpointForHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return {};
  std::string name = host;
  std::string port;
  if (host.front() == '[') {
    // A bracketed IPv6 address, then an optional port.
    const size_t close = host.find(']');
    // A closing bracket at index 1 means "[]", with no address inside.
    if (close == std::string::npos || close < 2) return {};
    for (char c : host.substr(1, close - 1))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return {};
    // The brackets stay in the name, since a URL needs them to tell the address's colons from the
    // port's.
    name = host.substr(0, close + 1);
    const std::string rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return {};
      port = rest.substr(1);
      if (port.empty()) return {};
    }
  } else {
    // Splitting at the first colon leaves any later one in the port, so "mes:1:2" fails the digit
    // check on "1:2".
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
      name = host.substr(0, colon);
      port = host.substr(colon + 1);
      if (port.empty()) return {};
    }
    if (name.empty() || name.front() == '-' || name.front() == '.') return {};
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return {};
  }
  // Five digits at most, checked before the conversion, keep std::stoi within int range.
  if (port.size() > 5) return {};
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  if (!port.empty() && (std::stoi(port) < 1 || std::stoi(port) > 65535)) return {};
  return "http://" + name + (port.empty() ? "" : ":" + port) + "/MESWebService/webservice.asmx";
}

std::string LoadMesEndpoint(const std::filesystem::path& iniPath) {
  return MesEndpointForHost(platform::profile::GetString(iniPath, "MISC", "MesHost", "localhost"));
}

bool UploadPanelToMes(const TMesPanelData& data, const std::string& endpoint, int replyTimeoutSeconds) {
  CLogger* log = CLogger::GetInstance();
  WebService1SoapProxy proxy(SOAP_C_UTFSTRING);
  proxy.connect_timeout = kMesConnectTimeoutSeconds;
  proxy.send_timeout = replyTimeoutSeconds;
  proxy.recv_timeout = replyTimeoutSeconds;
  std::string param = MesPanelRequestText(data);
  _ns1__PanelCossStation request;
  // The request only borrows this buffer, so param must stay alive and unchanged until the send
  // returns.
  request.param = param.data();
  const int sent = proxy.send_PanelCossStation(endpoint.c_str(), nullptr, &request);
  log->WriteLine(CLogger::INFO, "SOAP=%d", sent);
  _ns1__PanelCossStationResponse response;
  const int received = sent == SOAP_OK ? proxy.recv_PanelCossStation(response) : sent;
  // Nothing to judge without a result text: a fault or a broken reply is a failed send.
  if (sent != SOAP_OK || received != SOAP_OK || !response.PanelCossStationResult) {
    if (sent == SOAP_OK) log->WriteLine(CLogger::INFO, "SOAP=%d", received);
    log->WriteLine(CLogger::INFO, "MES传输数据失败");
    proxy.destroy();
    return false;
  }
  // Copied first, because destroy() frees the context's memory that holds the response text.
  const std::string reply = response.PanelCossStationResult;
  proxy.destroy();
  log->WriteLine(CLogger::INFO, "%s", reply.c_str());
  std::string result;
  std::string info;
  if (!ReadMesVerdict(reply, result, info)) {
    log->WriteLine(CLogger::INFO, "MES传输的数据返回NG");
    return false;
  }
  log->WriteLine(CLogger::INFO, "%s", ("Result:" + result).c_str());
  log->WriteLine(CLogger::INFO, "%s", ("Info:" + info).c_str());
  // The match is exact and case-sensitive: "ok" counts as a refusal.
  if (result == "OK") return true;
  log->WriteLine(CLogger::INFO, "MES传输的数据返回NG");
  return false;
}
