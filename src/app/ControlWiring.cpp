/*
 * Runs the seven row groups in one fixed order for each of the two passes, handing every group the
 * pass number unchanged.
 */
#include "app/ControlWiring.h"

#include "app/ControlWiringRows.h"

namespace {

void WireAllRows(int pass) {
  WireDeckTransportRows(pass);
  WireLoopCueRows(pass);
  WireMixerRows(pass);
  WireEffectsMenuRows(pass);
  WireLibraryRows(pass);
  WireSamplerTransferRows(pass);
  WireAutoMixRows(pass);
}

}  // namespace

void WireControlCallbacks() { WireAllRows(kWiringFirstPass); }

void WireControlCallbacksAfterLists() { WireAllRows(kWiringAfterLists); }
