#pragma once
// The app benchmarks' control of the started program (GUI thread only): run
// its pending events, and close it as its close button does without asking.
// The program is one per process.

// Runs the toolkit's pending events once.
void ProcessProgramEvents();

// Closes the started program (everything is saved, every deck and its
// loader stopped) and runs events until its windows are gone: the toolkit
// deletes a closed top-level window only when idle. True when none is left
// (also when no program was running).
bool StopStartedProgram();
