#include "dialogs/PreferenceServices.h"

namespace {
TPreferenceServices g_services;
}

void SetPreferenceServices(const TPreferenceServices* services) {
  g_services = services ? *services : TPreferenceServices{};
}

const TPreferenceServices& GetPreferenceServices() { return g_services; }
