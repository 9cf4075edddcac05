#include "controllers/HardwareControllers.h"

void InitHardwareControllers() {}
void DeinitHardwareControllers() {}
