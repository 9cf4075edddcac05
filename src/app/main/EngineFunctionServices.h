#pragma once
// Lends the controllers' engine functions what they need of the layers above
// them (list views, settings, tempo dialog, line inputs) and installs the
// `call` native's engine-function table. Called once by InstallSubsystemHooks.
// GUI thread only.

void InstallEngineFunctionServices();
