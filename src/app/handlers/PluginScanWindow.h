#pragma once
// The scan of the plug-in folders for the effects menu, run on a worker
// (CVSTScanJob) while a small window shows how far it got and offers a
// Cancel button; the program stays responsive meanwhile. When the scan ends
// the registry is replaced by what it found and the effects menu rebuilt; a
// cancelled scan leaves both as they were. GUI thread.
#include <wx/string.h>

class wxButton;
class wxFrame;

// Starts a scan, unless one runs (its window is raised). With tellCount the
// user is told how many plug-ins were found once it ends.
void StartPluginScan(int tellCount);
// Start-up, when the plug-in list must be made again before the effect
// chains are read: scans with the window showing and the program's events
// running, and returns once the scan ended.
void RunPluginScanAndWait();
// Shutdown: a running scan is cancelled and waited for; its window goes.
void EndPluginScan();
// 1 while a scan runs.
int IsPluginScanRunning();

// The window while a scan runs (null otherwise) and its Cancel button.
wxFrame* GetPluginScanWindow();
wxButton* GetPluginScanCancelButton();
// The progress line the window shows ("Scanning VST plug-ins: 2 of 7").
wxString GetPluginScanProgressText();
