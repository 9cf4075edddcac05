#pragma once
// "sampler.xml" and sending a deck's loop to a sampler pad. GUI thread.
#include <wx/string.h>

// Loads every valid sample element into its pad's slot panel.
void LoadSamplerXml(const wxString& path);
// Writes the eight pads (atomically; a failure is logged).
void SaveSamplerXml(const wxString& path);
// Selection callback of `dropdown_send_loop_to`: item s (1 to 8) fills pad s
// with the deck's active loop, made at least one beat long.
void OnSendLoopToChange(int selection, int userData, int deck);
