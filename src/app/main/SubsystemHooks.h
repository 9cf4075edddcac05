#pragma once
// Hands the application core the functions of the subsystems beside it
// (controllers, video, dialogs, channel edition) and installs what the
// engine needs of them. The program's entry and the tests call it once
// before the application starts.
void InstallSubsystemHooks();
