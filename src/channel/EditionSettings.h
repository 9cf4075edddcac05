#pragma once
// The venue edition's settings as start-up reads them. No cores file is read
// yet, so the standard edition's values hold.

// Non-zero when the edition's configuration switches video output off.
int IsVideoOutputDisabledByEdition();
