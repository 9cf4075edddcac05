// The venue installation's cores file "cores.xml": the input is the file,
// read for the cores of this application by name and for core 1; the
// settings store takes whatever values it lays over the user's.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "channel/ChannelCoresValues.h"
#include "channel/ChannelServices.h"
#include "channel/CoresFile.h"
#include "channel/ChannelZones.h"
#include "channel/EditionSettings.h"
#include "common/QVPreferences.h"

namespace {
QVPreferences* g_store = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  g_store = new QVPreferences(nullptr, nullptr);
  TChannelServices services;
  services.preferences = [] { return g_store; };
  services.setDeckVolume = [](int, int) {};
  SetChannelServices(&services);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = hmfuzz::WriteInput(data, size, "cores.xml");
  loadLHCoresXmlSettings(path.c_str(), -1);
  loadLHCoresXmlSettings(path.c_str(), 1);
  std::string host, request;
  int port = 0;
  GetGfxSchedulerSettings(&host, &request, &port);
  // The command server is never asked to listen on a port outside 0..65535.
  const TChannelCoresValues values = GetChannelCoresValues();
  if (values.commandServerPort < 0 || values.commandServerPort > 65535 || values.mailslotPort < 1 ||
      values.schedulerBasePort < 1)
    std::abort();
  ResetEditionSettings();
  ResetZoneRoutingBlocks();
  hmfuzz::ClearScratch();
  return 0;
}
