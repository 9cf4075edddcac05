#pragma once
// The venue machine's power control: 0 power off, 1 restart, 2 log the
// session off, 3 suspend, 4 hibernate; other modes do nothing. The login
// manager decides, so its policy and the users' inhibitors are respected.
// Any thread (blocks for at most the bus time-out).

// 1 when the request was accepted.
int SetSystemPowerMode(int mode);
