/*
 * Keeps one replaceable host pointer for the skin loader and falls back to a static table host
 * while it is null.
 */
#include "skin/loading/SkinLoaderHost.h"

#include "skin/loading/SkinTableHost.h"

namespace {

SkinTableHost g_tableHost;
SkinLoaderHost* g_host = nullptr;

}  // namespace

SkinLoaderHost& GetSkinLoaderHost() { return g_host ? *g_host : g_tableHost; }

SkinLoaderHost* SetSkinLoaderHost(SkinLoaderHost* host) {
  SkinLoaderHost* previous = g_host;
  g_host = host;
  return previous;
}
