// The program each probe of the plug-in scan runs in (effects/VSTProbe.h):
// a plug-in's code never runs in the player's process before it passed.
#include "effects/VSTProbe.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// In the checked builds a plug-in's crash must still end the probe by its
// signal, as it does in the program users run: the scan tells a crash by it.
extern "C" const char* __tsan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"; }
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"; }
#endif

int main(int argc, char** argv) { return VSTProbeMain(argc, argv); }
