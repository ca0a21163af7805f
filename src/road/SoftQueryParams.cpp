#include "road/SoftQueryParams.h"

#include "common/CCodeOperation.h"

SoftQueryParams MakeSoftQueryParams(const ServiceRoad::DeviceValues& device) {
  SoftQueryParams p;
  p.platform = device.platform;
  p.fw = device.fw;
  p.isipad = device.isPad ? 1 : 0;
  p.imei = CCodeOperation::ws2s(device.imei);
  return p;
}

bool SoftListSendsImei(ServiceRoad::HostClass hostClass) {
  return hostClass == ServiceRoad::HostClass::Main;
}

std::string SoftQueryText(VxNetResponse::IHttpInterface& http, const SoftQueryParams& params,
                          bool withImei) {
  ServiceRoad::ParamText text(http);
  text.Add("platform", params.platform).Add("fw", params.fw).Add("isipad", params.isipad);
  if (withImei) text.Add("imei", params.imei);
  return text.text();
}
