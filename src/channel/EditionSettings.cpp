#include "channel/EditionSettings.h"

int IsVideoOutputDisabledByEdition() { return 0; }
