// The MES web service as the gSOAP generator reads it: the namespace "MES_WEBSERVICE",
// a document/literal SOAP 1.2 binding, and 24 operations that each carry one text each
// way. soapcpp2 makes the message classes, their readers and writers, the type
// registry and WebService1SoapProxy from this file at build time.

//gsoap ns1 service name: WebService1Soap
//gsoap ns1 service type: WebService1Soap
//gsoap ns1 service port: http://localhost/MESWebService/webservice.asmx
//gsoap ns1 service namespace: MES_WEBSERVICE
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 schema namespace: MES_WEBSERVICE
//gsoap ns1 schema form: qualified
//gsoap ns1 service method-style: document
//gsoap ns1 service method-encoding: literal

//gsoap ns1 service method-protocol: PCBA_USCOREINPUT SOAP1.2
//gsoap ns1 service method-style: PCBA_USCOREINPUT document
//gsoap ns1 service method-encoding: PCBA_USCOREINPUT literal
//gsoap ns1 service method-action: PCBA_USCOREINPUT MES_WEBSERVICE/PCBA_INPUT
//gsoap ns1 service method-protocol: LinkLabel SOAP1.2
//gsoap ns1 service method-style: LinkLabel document
//gsoap ns1 service method-encoding: LinkLabel literal
//gsoap ns1 service method-action: LinkLabel MES_WEBSERVICE/LinkLabel
//gsoap ns1 service method-protocol: LinkPartSN SOAP1.2
//gsoap ns1 service method-style: LinkPartSN document
//gsoap ns1 service method-encoding: LinkPartSN literal
//gsoap ns1 service method-action: LinkPartSN MES_WEBSERVICE/LinkPartSN
//gsoap ns1 service method-protocol: CheckData SOAP1.2
//gsoap ns1 service method-style: CheckData document
//gsoap ns1 service method-encoding: CheckData literal
//gsoap ns1 service method-action: CheckData MES_WEBSERVICE/CheckData
//gsoap ns1 service method-protocol: SendData SOAP1.2
//gsoap ns1 service method-style: SendData document
//gsoap ns1 service method-encoding: SendData literal
//gsoap ns1 service method-action: SendData MES_WEBSERVICE/SendData
//gsoap ns1 service method-protocol: PartCossStation SOAP1.2
//gsoap ns1 service method-style: PartCossStation document
//gsoap ns1 service method-encoding: PartCossStation literal
//gsoap ns1 service method-action: PartCossStation MES_WEBSERVICE/PartCossStation
//gsoap ns1 service method-protocol: SnCossStation SOAP1.2
//gsoap ns1 service method-style: SnCossStation document
//gsoap ns1 service method-encoding: SnCossStation literal
//gsoap ns1 service method-action: SnCossStation MES_WEBSERVICE/SnCossStation
//gsoap ns1 service method-protocol: PanelCossStation SOAP1.2
//gsoap ns1 service method-style: PanelCossStation document
//gsoap ns1 service method-encoding: PanelCossStation literal
//gsoap ns1 service method-action: PanelCossStation MES_WEBSERVICE/PanelCossStation
//gsoap ns1 service method-protocol: PanelPressureMaintaining SOAP1.2
//gsoap ns1 service method-style: PanelPressureMaintaining document
//gsoap ns1 service method-encoding: PanelPressureMaintaining literal
//gsoap ns1 service method-action: PanelPressureMaintaining MES_WEBSERVICE/PanelPressureMaintaining
//gsoap ns1 service method-protocol: RequestSipSnByCarrier SOAP1.2
//gsoap ns1 service method-style: RequestSipSnByCarrier document
//gsoap ns1 service method-encoding: RequestSipSnByCarrier literal
//gsoap ns1 service method-action: RequestSipSnByCarrier MES_WEBSERVICE/RequestSipSnByCarrier
//gsoap ns1 service method-protocol: RequestSnByCarrier SOAP1.2
//gsoap ns1 service method-style: RequestSnByCarrier document
//gsoap ns1 service method-encoding: RequestSnByCarrier literal
//gsoap ns1 service method-action: RequestSnByCarrier MES_WEBSERVICE/RequestSnByCarrier
//gsoap ns1 service method-protocol: GetPanelByCarrierPressureMaintaining SOAP1.2
//gsoap ns1 service method-style: GetPanelByCarrierPressureMaintaining document
//gsoap ns1 service method-encoding: GetPanelByCarrierPressureMaintaining literal
//gsoap ns1 service method-action: GetPanelByCarrierPressureMaintaining MES_WEBSERVICE/GetPanelByCarrierPressureMaintaining
//gsoap ns1 service method-protocol: CarrierPressureMaintaining SOAP1.2
//gsoap ns1 service method-style: CarrierPressureMaintaining document
//gsoap ns1 service method-encoding: CarrierPressureMaintaining literal
//gsoap ns1 service method-action: CarrierPressureMaintaining MES_WEBSERVICE/CarrierPressureMaintaining
//gsoap ns1 service method-protocol: BindingSensorSN SOAP1.2
//gsoap ns1 service method-style: BindingSensorSN document
//gsoap ns1 service method-encoding: BindingSensorSN literal
//gsoap ns1 service method-action: BindingSensorSN MES_WEBSERVICE/BindingSensorSN
//gsoap ns1 service method-protocol: CarrierBindingPanelSN SOAP1.2
//gsoap ns1 service method-style: CarrierBindingPanelSN document
//gsoap ns1 service method-encoding: CarrierBindingPanelSN literal
//gsoap ns1 service method-action: CarrierBindingPanelSN MES_WEBSERVICE/CarrierBindingPanelSN
//gsoap ns1 service method-protocol: PanelSnPassStation SOAP1.2
//gsoap ns1 service method-style: PanelSnPassStation document
//gsoap ns1 service method-encoding: PanelSnPassStation literal
//gsoap ns1 service method-action: PanelSnPassStation MES_WEBSERVICE/PanelSnPassStation
//gsoap ns1 service method-protocol: PanelSnPassStation_USCOREnono SOAP1.2
//gsoap ns1 service method-style: PanelSnPassStation_USCOREnono document
//gsoap ns1 service method-encoding: PanelSnPassStation_USCOREnono literal
//gsoap ns1 service method-action: PanelSnPassStation_USCOREnono MES_WEBSERVICE/PanelSnPassStation_nono
//gsoap ns1 service method-protocol: SnPassStation SOAP1.2
//gsoap ns1 service method-style: SnPassStation document
//gsoap ns1 service method-encoding: SnPassStation literal
//gsoap ns1 service method-action: SnPassStation MES_WEBSERVICE/SnPassStation
//gsoap ns1 service method-protocol: SnPassStation_USCOREnono SOAP1.2
//gsoap ns1 service method-style: SnPassStation_USCOREnono document
//gsoap ns1 service method-encoding: SnPassStation_USCOREnono literal
//gsoap ns1 service method-action: SnPassStation_USCOREnono MES_WEBSERVICE/SnPassStation_nono
//gsoap ns1 service method-protocol: GetSNInfoByPanel SOAP1.2
//gsoap ns1 service method-style: GetSNInfoByPanel document
//gsoap ns1 service method-encoding: GetSNInfoByPanel literal
//gsoap ns1 service method-action: GetSNInfoByPanel MES_WEBSERVICE/GetSNInfoByPanel
//gsoap ns1 service method-protocol: GetMACBySN SOAP1.2
//gsoap ns1 service method-style: GetMACBySN document
//gsoap ns1 service method-encoding: GetMACBySN literal
//gsoap ns1 service method-action: GetMACBySN MES_WEBSERVICE/GetMACBySN
//gsoap ns1 service method-protocol: GetLaserInfo SOAP1.2
//gsoap ns1 service method-style: GetLaserInfo document
//gsoap ns1 service method-encoding: GetLaserInfo literal
//gsoap ns1 service method-action: GetLaserInfo MES_WEBSERVICE/GetLaserInfo
//gsoap ns1 service method-protocol: CheckWo SOAP1.2
//gsoap ns1 service method-style: CheckWo document
//gsoap ns1 service method-encoding: CheckWo literal
//gsoap ns1 service method-action: CheckWo MES_WEBSERVICE/CheckWo
//gsoap ns1 service method-protocol: CheckEMP SOAP1.2
//gsoap ns1 service method-style: CheckEMP document
//gsoap ns1 service method-encoding: CheckEMP literal
//gsoap ns1 service method-action: CheckEMP MES_WEBSERVICE/CheckEMP

class _ns1__PCBA_USCOREINPUT {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__PCBA_USCOREINPUTResponse {
 public:
  char* PCBA_USCOREINPUTResult 0;
  struct soap* soap;
};
class _ns1__LinkLabel {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__LinkLabelResponse {
 public:
  char* LinkLabelResult 0;
  struct soap* soap;
};
class _ns1__LinkPartSN {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__LinkPartSNResponse {
 public:
  char* LinkPartSNResult 0;
  struct soap* soap;
};
class _ns1__CheckData {
 public:
  char* strjson 0;
  struct soap* soap;
};
class _ns1__CheckDataResponse {
 public:
  char* CheckDataResult 0;
  struct soap* soap;
};
class _ns1__SendData {
 public:
  char* strjson 0;
  struct soap* soap;
};
class _ns1__SendDataResponse {
 public:
  char* SendDataResult 0;
  struct soap* soap;
};
class _ns1__PartCossStation {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__PartCossStationResponse {
 public:
  char* PartCossStationResult 0;
  struct soap* soap;
};
class _ns1__SnCossStation {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__SnCossStationResponse {
 public:
  char* SnCossStationResult 0;
  struct soap* soap;
};
class _ns1__PanelCossStation {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__PanelCossStationResponse {
 public:
  char* PanelCossStationResult 0;
  struct soap* soap;
};
class _ns1__PanelPressureMaintaining {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__PanelPressureMaintainingResponse {
 public:
  char* PanelPressureMaintainingResult 0;
  struct soap* soap;
};
class _ns1__RequestSipSnByCarrier {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__RequestSipSnByCarrierResponse {
 public:
  char* RequestSipSnByCarrierResult 0;
  struct soap* soap;
};
class _ns1__RequestSnByCarrier {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__RequestSnByCarrierResponse {
 public:
  char* RequestSnByCarrierResult 0;
  struct soap* soap;
};
class _ns1__GetPanelByCarrierPressureMaintaining {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__GetPanelByCarrierPressureMaintainingResponse {
 public:
  char* GetPanelByCarrierPressureMaintainingResult 0;
  struct soap* soap;
};
class _ns1__CarrierPressureMaintaining {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__CarrierPressureMaintainingResponse {
 public:
  char* CarrierPressureMaintainingResult 0;
  struct soap* soap;
};
class _ns1__BindingSensorSN {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__BindingSensorSNResponse {
 public:
  char* BindingSensorSNResult 0;
  struct soap* soap;
};
class _ns1__CarrierBindingPanelSN {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__CarrierBindingPanelSNResponse {
 public:
  char* CarrierBindingPanelSNResult 0;
  struct soap* soap;
};
class _ns1__PanelSnPassStation {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__PanelSnPassStationResponse {
 public:
  char* PanelSnPassStationResult 0;
  struct soap* soap;
};
class _ns1__PanelSnPassStation_USCOREnono {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__PanelSnPassStation_USCOREnonoResponse {
 public:
  char* PanelSnPassStation_USCOREnonoResult 0;
  struct soap* soap;
};
class _ns1__SnPassStation {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__SnPassStationResponse {
 public:
  char* SnPassStationResult 0;
  struct soap* soap;
};
class _ns1__SnPassStation_USCOREnono {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__SnPassStation_USCOREnonoResponse {
 public:
  char* SnPassStation_USCOREnonoResult 0;
  struct soap* soap;
};
class _ns1__GetSNInfoByPanel {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__GetSNInfoByPanelResponse {
 public:
  char* GetSNInfoByPanelResult 0;
  struct soap* soap;
};
class _ns1__GetMACBySN {
 public:
  char* param 0;
  struct soap* soap;
};
class _ns1__GetMACBySNResponse {
 public:
  char* GetMACBySNResult 0;
  struct soap* soap;
};
class _ns1__GetLaserInfo {
 public:
  char* serial_USCOREnumber 0;
  struct soap* soap;
};
class _ns1__GetLaserInfoResponse {
 public:
  char* GetLaserInfoResult 0;
  struct soap* soap;
};
class _ns1__CheckWo {
 public:
  char* Wo 0;
  struct soap* soap;
};
class _ns1__CheckWoResponse {
 public:
  char* CheckWoResult 0;
  struct soap* soap;
};
class _ns1__CheckEMP {
 public:
  char* EMP_USCORENO 0;
  struct soap* soap;
};
class _ns1__CheckEMPResponse {
 public:
  char* CheckEMPResult 0;
  struct soap* soap;
};

int __ns1__PCBA_USCOREINPUT(_ns1__PCBA_USCOREINPUT* ns1__PCBA_USCOREINPUT, _ns1__PCBA_USCOREINPUTResponse& ns1__PCBA_USCOREINPUTResponse);
int __ns1__LinkLabel(_ns1__LinkLabel* ns1__LinkLabel, _ns1__LinkLabelResponse& ns1__LinkLabelResponse);
int __ns1__LinkPartSN(_ns1__LinkPartSN* ns1__LinkPartSN, _ns1__LinkPartSNResponse& ns1__LinkPartSNResponse);
int __ns1__CheckData(_ns1__CheckData* ns1__CheckData, _ns1__CheckDataResponse& ns1__CheckDataResponse);
int __ns1__SendData(_ns1__SendData* ns1__SendData, _ns1__SendDataResponse& ns1__SendDataResponse);
int __ns1__PartCossStation(_ns1__PartCossStation* ns1__PartCossStation, _ns1__PartCossStationResponse& ns1__PartCossStationResponse);
int __ns1__SnCossStation(_ns1__SnCossStation* ns1__SnCossStation, _ns1__SnCossStationResponse& ns1__SnCossStationResponse);
int __ns1__PanelCossStation(_ns1__PanelCossStation* ns1__PanelCossStation, _ns1__PanelCossStationResponse& ns1__PanelCossStationResponse);
int __ns1__PanelPressureMaintaining(_ns1__PanelPressureMaintaining* ns1__PanelPressureMaintaining, _ns1__PanelPressureMaintainingResponse& ns1__PanelPressureMaintainingResponse);
int __ns1__RequestSipSnByCarrier(_ns1__RequestSipSnByCarrier* ns1__RequestSipSnByCarrier, _ns1__RequestSipSnByCarrierResponse& ns1__RequestSipSnByCarrierResponse);
int __ns1__RequestSnByCarrier(_ns1__RequestSnByCarrier* ns1__RequestSnByCarrier, _ns1__RequestSnByCarrierResponse& ns1__RequestSnByCarrierResponse);
int __ns1__GetPanelByCarrierPressureMaintaining(_ns1__GetPanelByCarrierPressureMaintaining* ns1__GetPanelByCarrierPressureMaintaining, _ns1__GetPanelByCarrierPressureMaintainingResponse& ns1__GetPanelByCarrierPressureMaintainingResponse);
int __ns1__CarrierPressureMaintaining(_ns1__CarrierPressureMaintaining* ns1__CarrierPressureMaintaining, _ns1__CarrierPressureMaintainingResponse& ns1__CarrierPressureMaintainingResponse);
int __ns1__BindingSensorSN(_ns1__BindingSensorSN* ns1__BindingSensorSN, _ns1__BindingSensorSNResponse& ns1__BindingSensorSNResponse);
int __ns1__CarrierBindingPanelSN(_ns1__CarrierBindingPanelSN* ns1__CarrierBindingPanelSN, _ns1__CarrierBindingPanelSNResponse& ns1__CarrierBindingPanelSNResponse);
int __ns1__PanelSnPassStation(_ns1__PanelSnPassStation* ns1__PanelSnPassStation, _ns1__PanelSnPassStationResponse& ns1__PanelSnPassStationResponse);
int __ns1__PanelSnPassStation_USCOREnono(_ns1__PanelSnPassStation_USCOREnono* ns1__PanelSnPassStation_USCOREnono, _ns1__PanelSnPassStation_USCOREnonoResponse& ns1__PanelSnPassStation_USCOREnonoResponse);
int __ns1__SnPassStation(_ns1__SnPassStation* ns1__SnPassStation, _ns1__SnPassStationResponse& ns1__SnPassStationResponse);
int __ns1__SnPassStation_USCOREnono(_ns1__SnPassStation_USCOREnono* ns1__SnPassStation_USCOREnono, _ns1__SnPassStation_USCOREnonoResponse& ns1__SnPassStation_USCOREnonoResponse);
int __ns1__GetSNInfoByPanel(_ns1__GetSNInfoByPanel* ns1__GetSNInfoByPanel, _ns1__GetSNInfoByPanelResponse& ns1__GetSNInfoByPanelResponse);
int __ns1__GetMACBySN(_ns1__GetMACBySN* ns1__GetMACBySN, _ns1__GetMACBySNResponse& ns1__GetMACBySNResponse);
int __ns1__GetLaserInfo(_ns1__GetLaserInfo* ns1__GetLaserInfo, _ns1__GetLaserInfoResponse& ns1__GetLaserInfoResponse);
int __ns1__CheckWo(_ns1__CheckWo* ns1__CheckWo, _ns1__CheckWoResponse& ns1__CheckWoResponse);
int __ns1__CheckEMP(_ns1__CheckEMP* ns1__CheckEMP, _ns1__CheckEMPResponse& ns1__CheckEMPResponse);

// The service description binds the same 24 operations a second time. The proxy carries
// them as a second set, named with a trailing underscore; they send and read exactly
// what the first set does.
//gsoap ns1 service method-protocol: PCBA_USCOREINPUT_ SOAP1.2
//gsoap ns1 service method-style: PCBA_USCOREINPUT_ document
//gsoap ns1 service method-encoding: PCBA_USCOREINPUT_ literal
//gsoap ns1 service method-action: PCBA_USCOREINPUT_ MES_WEBSERVICE/PCBA_INPUT
//gsoap ns1 service method-protocol: LinkLabel_ SOAP1.2
//gsoap ns1 service method-style: LinkLabel_ document
//gsoap ns1 service method-encoding: LinkLabel_ literal
//gsoap ns1 service method-action: LinkLabel_ MES_WEBSERVICE/LinkLabel
//gsoap ns1 service method-protocol: LinkPartSN_ SOAP1.2
//gsoap ns1 service method-style: LinkPartSN_ document
//gsoap ns1 service method-encoding: LinkPartSN_ literal
//gsoap ns1 service method-action: LinkPartSN_ MES_WEBSERVICE/LinkPartSN
//gsoap ns1 service method-protocol: CheckData_ SOAP1.2
//gsoap ns1 service method-style: CheckData_ document
//gsoap ns1 service method-encoding: CheckData_ literal
//gsoap ns1 service method-action: CheckData_ MES_WEBSERVICE/CheckData
//gsoap ns1 service method-protocol: SendData_ SOAP1.2
//gsoap ns1 service method-style: SendData_ document
//gsoap ns1 service method-encoding: SendData_ literal
//gsoap ns1 service method-action: SendData_ MES_WEBSERVICE/SendData
//gsoap ns1 service method-protocol: PartCossStation_ SOAP1.2
//gsoap ns1 service method-style: PartCossStation_ document
//gsoap ns1 service method-encoding: PartCossStation_ literal
//gsoap ns1 service method-action: PartCossStation_ MES_WEBSERVICE/PartCossStation
//gsoap ns1 service method-protocol: SnCossStation_ SOAP1.2
//gsoap ns1 service method-style: SnCossStation_ document
//gsoap ns1 service method-encoding: SnCossStation_ literal
//gsoap ns1 service method-action: SnCossStation_ MES_WEBSERVICE/SnCossStation
//gsoap ns1 service method-protocol: PanelCossStation_ SOAP1.2
//gsoap ns1 service method-style: PanelCossStation_ document
//gsoap ns1 service method-encoding: PanelCossStation_ literal
//gsoap ns1 service method-action: PanelCossStation_ MES_WEBSERVICE/PanelCossStation
//gsoap ns1 service method-protocol: PanelPressureMaintaining_ SOAP1.2
//gsoap ns1 service method-style: PanelPressureMaintaining_ document
//gsoap ns1 service method-encoding: PanelPressureMaintaining_ literal
//gsoap ns1 service method-action: PanelPressureMaintaining_ MES_WEBSERVICE/PanelPressureMaintaining
//gsoap ns1 service method-protocol: RequestSipSnByCarrier_ SOAP1.2
//gsoap ns1 service method-style: RequestSipSnByCarrier_ document
//gsoap ns1 service method-encoding: RequestSipSnByCarrier_ literal
//gsoap ns1 service method-action: RequestSipSnByCarrier_ MES_WEBSERVICE/RequestSipSnByCarrier
//gsoap ns1 service method-protocol: RequestSnByCarrier_ SOAP1.2
//gsoap ns1 service method-style: RequestSnByCarrier_ document
//gsoap ns1 service method-encoding: RequestSnByCarrier_ literal
//gsoap ns1 service method-action: RequestSnByCarrier_ MES_WEBSERVICE/RequestSnByCarrier
//gsoap ns1 service method-protocol: GetPanelByCarrierPressureMaintaining_ SOAP1.2
//gsoap ns1 service method-style: GetPanelByCarrierPressureMaintaining_ document
//gsoap ns1 service method-encoding: GetPanelByCarrierPressureMaintaining_ literal
//gsoap ns1 service method-action: GetPanelByCarrierPressureMaintaining_ MES_WEBSERVICE/GetPanelByCarrierPressureMaintaining
//gsoap ns1 service method-protocol: CarrierPressureMaintaining_ SOAP1.2
//gsoap ns1 service method-style: CarrierPressureMaintaining_ document
//gsoap ns1 service method-encoding: CarrierPressureMaintaining_ literal
//gsoap ns1 service method-action: CarrierPressureMaintaining_ MES_WEBSERVICE/CarrierPressureMaintaining
//gsoap ns1 service method-protocol: BindingSensorSN_ SOAP1.2
//gsoap ns1 service method-style: BindingSensorSN_ document
//gsoap ns1 service method-encoding: BindingSensorSN_ literal
//gsoap ns1 service method-action: BindingSensorSN_ MES_WEBSERVICE/BindingSensorSN
//gsoap ns1 service method-protocol: CarrierBindingPanelSN_ SOAP1.2
//gsoap ns1 service method-style: CarrierBindingPanelSN_ document
//gsoap ns1 service method-encoding: CarrierBindingPanelSN_ literal
//gsoap ns1 service method-action: CarrierBindingPanelSN_ MES_WEBSERVICE/CarrierBindingPanelSN
//gsoap ns1 service method-protocol: PanelSnPassStation_ SOAP1.2
//gsoap ns1 service method-style: PanelSnPassStation_ document
//gsoap ns1 service method-encoding: PanelSnPassStation_ literal
//gsoap ns1 service method-action: PanelSnPassStation_ MES_WEBSERVICE/PanelSnPassStation
//gsoap ns1 service method-protocol: PanelSnPassStation_USCOREnono_ SOAP1.2
//gsoap ns1 service method-style: PanelSnPassStation_USCOREnono_ document
//gsoap ns1 service method-encoding: PanelSnPassStation_USCOREnono_ literal
//gsoap ns1 service method-action: PanelSnPassStation_USCOREnono_ MES_WEBSERVICE/PanelSnPassStation_nono
//gsoap ns1 service method-protocol: SnPassStation_ SOAP1.2
//gsoap ns1 service method-style: SnPassStation_ document
//gsoap ns1 service method-encoding: SnPassStation_ literal
//gsoap ns1 service method-action: SnPassStation_ MES_WEBSERVICE/SnPassStation
//gsoap ns1 service method-protocol: SnPassStation_USCOREnono_ SOAP1.2
//gsoap ns1 service method-style: SnPassStation_USCOREnono_ document
//gsoap ns1 service method-encoding: SnPassStation_USCOREnono_ literal
//gsoap ns1 service method-action: SnPassStation_USCOREnono_ MES_WEBSERVICE/SnPassStation_nono
//gsoap ns1 service method-protocol: GetSNInfoByPanel_ SOAP1.2
//gsoap ns1 service method-style: GetSNInfoByPanel_ document
//gsoap ns1 service method-encoding: GetSNInfoByPanel_ literal
//gsoap ns1 service method-action: GetSNInfoByPanel_ MES_WEBSERVICE/GetSNInfoByPanel
//gsoap ns1 service method-protocol: GetMACBySN_ SOAP1.2
//gsoap ns1 service method-style: GetMACBySN_ document
//gsoap ns1 service method-encoding: GetMACBySN_ literal
//gsoap ns1 service method-action: GetMACBySN_ MES_WEBSERVICE/GetMACBySN
//gsoap ns1 service method-protocol: GetLaserInfo_ SOAP1.2
//gsoap ns1 service method-style: GetLaserInfo_ document
//gsoap ns1 service method-encoding: GetLaserInfo_ literal
//gsoap ns1 service method-action: GetLaserInfo_ MES_WEBSERVICE/GetLaserInfo
//gsoap ns1 service method-protocol: CheckWo_ SOAP1.2
//gsoap ns1 service method-style: CheckWo_ document
//gsoap ns1 service method-encoding: CheckWo_ literal
//gsoap ns1 service method-action: CheckWo_ MES_WEBSERVICE/CheckWo
//gsoap ns1 service method-protocol: CheckEMP_ SOAP1.2
//gsoap ns1 service method-style: CheckEMP_ document
//gsoap ns1 service method-encoding: CheckEMP_ literal
//gsoap ns1 service method-action: CheckEMP_ MES_WEBSERVICE/CheckEMP

int __ns1__PCBA_USCOREINPUT_(_ns1__PCBA_USCOREINPUT* ns1__PCBA_USCOREINPUT, _ns1__PCBA_USCOREINPUTResponse& ns1__PCBA_USCOREINPUTResponse);
int __ns1__LinkLabel_(_ns1__LinkLabel* ns1__LinkLabel, _ns1__LinkLabelResponse& ns1__LinkLabelResponse);
int __ns1__LinkPartSN_(_ns1__LinkPartSN* ns1__LinkPartSN, _ns1__LinkPartSNResponse& ns1__LinkPartSNResponse);
int __ns1__CheckData_(_ns1__CheckData* ns1__CheckData, _ns1__CheckDataResponse& ns1__CheckDataResponse);
int __ns1__SendData_(_ns1__SendData* ns1__SendData, _ns1__SendDataResponse& ns1__SendDataResponse);
int __ns1__PartCossStation_(_ns1__PartCossStation* ns1__PartCossStation, _ns1__PartCossStationResponse& ns1__PartCossStationResponse);
int __ns1__SnCossStation_(_ns1__SnCossStation* ns1__SnCossStation, _ns1__SnCossStationResponse& ns1__SnCossStationResponse);
int __ns1__PanelCossStation_(_ns1__PanelCossStation* ns1__PanelCossStation, _ns1__PanelCossStationResponse& ns1__PanelCossStationResponse);
int __ns1__PanelPressureMaintaining_(_ns1__PanelPressureMaintaining* ns1__PanelPressureMaintaining, _ns1__PanelPressureMaintainingResponse& ns1__PanelPressureMaintainingResponse);
int __ns1__RequestSipSnByCarrier_(_ns1__RequestSipSnByCarrier* ns1__RequestSipSnByCarrier, _ns1__RequestSipSnByCarrierResponse& ns1__RequestSipSnByCarrierResponse);
int __ns1__RequestSnByCarrier_(_ns1__RequestSnByCarrier* ns1__RequestSnByCarrier, _ns1__RequestSnByCarrierResponse& ns1__RequestSnByCarrierResponse);
int __ns1__GetPanelByCarrierPressureMaintaining_(_ns1__GetPanelByCarrierPressureMaintaining* ns1__GetPanelByCarrierPressureMaintaining, _ns1__GetPanelByCarrierPressureMaintainingResponse& ns1__GetPanelByCarrierPressureMaintainingResponse);
int __ns1__CarrierPressureMaintaining_(_ns1__CarrierPressureMaintaining* ns1__CarrierPressureMaintaining, _ns1__CarrierPressureMaintainingResponse& ns1__CarrierPressureMaintainingResponse);
int __ns1__BindingSensorSN_(_ns1__BindingSensorSN* ns1__BindingSensorSN, _ns1__BindingSensorSNResponse& ns1__BindingSensorSNResponse);
int __ns1__CarrierBindingPanelSN_(_ns1__CarrierBindingPanelSN* ns1__CarrierBindingPanelSN, _ns1__CarrierBindingPanelSNResponse& ns1__CarrierBindingPanelSNResponse);
int __ns1__PanelSnPassStation_(_ns1__PanelSnPassStation* ns1__PanelSnPassStation, _ns1__PanelSnPassStationResponse& ns1__PanelSnPassStationResponse);
int __ns1__PanelSnPassStation_USCOREnono_(_ns1__PanelSnPassStation_USCOREnono* ns1__PanelSnPassStation_USCOREnono, _ns1__PanelSnPassStation_USCOREnonoResponse& ns1__PanelSnPassStation_USCOREnonoResponse);
int __ns1__SnPassStation_(_ns1__SnPassStation* ns1__SnPassStation, _ns1__SnPassStationResponse& ns1__SnPassStationResponse);
int __ns1__SnPassStation_USCOREnono_(_ns1__SnPassStation_USCOREnono* ns1__SnPassStation_USCOREnono, _ns1__SnPassStation_USCOREnonoResponse& ns1__SnPassStation_USCOREnonoResponse);
int __ns1__GetSNInfoByPanel_(_ns1__GetSNInfoByPanel* ns1__GetSNInfoByPanel, _ns1__GetSNInfoByPanelResponse& ns1__GetSNInfoByPanelResponse);
int __ns1__GetMACBySN_(_ns1__GetMACBySN* ns1__GetMACBySN, _ns1__GetMACBySNResponse& ns1__GetMACBySNResponse);
int __ns1__GetLaserInfo_(_ns1__GetLaserInfo* ns1__GetLaserInfo, _ns1__GetLaserInfoResponse& ns1__GetLaserInfoResponse);
int __ns1__CheckWo_(_ns1__CheckWo* ns1__CheckWo, _ns1__CheckWoResponse& ns1__CheckWoResponse);
int __ns1__CheckEMP_(_ns1__CheckEMP* ns1__CheckEMP, _ns1__CheckEMPResponse& ns1__CheckEMPResponse);
