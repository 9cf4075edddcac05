/*
 * Wires no sampler control; loading and saving touch no file.
 */
#include "app/SamplerTransfer.h"

#include "app/ControlWiringRows.h"

void WireSamplerTransferRows(int) {}
void LoadSamplerXml(const wxString&) {}
void SaveSamplerXml(const wxString&) {}
