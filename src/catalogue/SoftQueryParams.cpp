/*
 * Converts the looked-up device values into query parameters and writes them as text, with the
 * host class deciding whether the IMEI goes along.
 */
#include "catalogue/SoftQueryParams.h"

#include "common/CCodeOperation.h"

SoftQueryParams MakeSoftQueryParams(const CatalogueRoad::DeviceValues& device) {
  SoftQueryParams p;
  p.platform = device.platform;
  p.fw = device.fw;
  p.isipad = device.isPad ? 1 : 0;
  p.imei = CCodeOperation::ws2s(device.imei);
  return p;
}

bool SoftListSendsImei(CatalogueRoad::HostClass hostClass) {
  return hostClass == CatalogueRoad::HostClass::Main;
}

std::string SoftQueryText(VxNetResponse::IHttpInterface& http, const SoftQueryParams& params,
                          bool withImei) {
  CatalogueRoad::ParamText text(http);
  text.Add("platform", params.platform).Add("fw", params.fw).Add("isipad", params.isipad);
  // Added last, so the text before it is the same for both host classes.
  if (withImei) text.Add("imei", params.imei);
  return text.text();
}
