// The program each probe of the plug-in scan runs in (effects/VSTProbe.h):
// a plug-in's code never runs in the player's process before it passed.
#include "effects/VSTProbe.h"

int main(int argc, char** argv) { return VSTProbeMain(argc, argv); }
