#include "video/QVVideoDeckSource.h"

namespace {

QVVideoDeckSources g_noSources;
QVVideoDeckSources* g_sources = &g_noSources;

}  // namespace

QVVideoDeckSources* GetVideoDeckSources() { return g_sources; }

void SetVideoDeckSources(QVVideoDeckSources* sources) { g_sources = sources ? sources : &g_noSources; }
