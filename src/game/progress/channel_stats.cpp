/*
 * Keeps one process-wide pointer that Install replaces, without owning the object.
 */
#include "game/progress/channel_stats.h"

namespace {
IChannelStats* g_installed = nullptr;
}

IChannelStats* IChannelStats::Installed() { return g_installed; }
void IChannelStats::Install(IChannelStats* stats) { g_installed = stats; }
