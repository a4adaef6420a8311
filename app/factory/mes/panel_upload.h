#pragma once
// The panel upload to the factory's MES: the station data as a styled JSON text sent
// through PanelCossStation, and the MES's JSON verdict read back.

#include <filesystem>
#include <string>

/// The station data the upload sends (the MES settings of PrefDev.ini, UTF-8).
struct TMesPanelData {
  std::string stationId = "0";    ///< "StationID", sent as TSID
  std::string toolId = "0";       ///< "ToolID", sent as TOOLING
  std::string codeInfo = "0";     ///< "CodeInfo", sent as PANEL_SN
  std::string toolBinding = "0";  ///< "ToolBinding", sent as TYPE
  std::string operatorNum = "0";  ///< "OperatorNum", sent as EMPNO
};

/// How long the upload waits for the service to take the connection, and for each part
/// of the exchange after it, in seconds: the upload runs on the operator's thread, which
/// a service that never answers must not hold for good.
inline constexpr int kMesConnectTimeoutSeconds = 10;
inline constexpr int kMesReplyTimeoutSeconds = 30;

/// The service's address when no other is configured; only the host is a deployment value.
inline constexpr const char* kMesDefaultEndpoint = "http://localhost/MESWebService/webservice.asmx";

/// The service's address on host (a name or address, with an optional port); the path
/// is fixed. Empty when host is anything else, so the setting cannot change the path,
/// the scheme or the credentials of the address.
std::string MesEndpointForHost(const std::string& host);
/// The deployment's MES address: the host is "MesHost" of section "MISC" in the device
/// parameter file at iniPath ("localhost" when missing). Empty when the host is refused.
std::string LoadMesEndpoint(const std::filesystem::path& iniPath);

/// The request text: jsoncpp's styled rendering of the five members.
std::string MesPanelRequestText(const TMesPanelData& data);

/// Sends the panel to the MES at endpoint and logs the exchange. True only when the MES
/// answered a JSON object whose "Result" is "OK". A send that fails, a reply with no
/// result text (fault, broken reply), a reply that is not a JSON object with a text
/// "Result", and any other result are failures; so is a service that does not answer
/// within replyTimeoutSeconds.
bool UploadPanelToMes(const TMesPanelData& data, const std::string& endpoint = kMesDefaultEndpoint,
                      int replyTimeoutSeconds = kMesReplyTimeoutSeconds);
