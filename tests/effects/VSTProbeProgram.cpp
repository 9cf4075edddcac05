// Every test program that probes plug-ins finds the probe program the build
// made beside the player.
#include "effects/VSTEffect.h"

namespace {
[[maybe_unused]] const bool kProbeProgramSet = (SetVSTProbeProgram(HM_VSTPROBE_PROGRAM), true);
}  // namespace
