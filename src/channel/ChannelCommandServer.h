#pragma once
// The edition's one command server: started with the main window when the
// edition's configuration gives it a port, stopped (and its queue emptied)
// before the window goes. GUI thread only.

// Starts the server on 127.0.0.1:port; 0 when the port is 0 or not valid.
int StartChannelCommandServer(int port);
// Stops the server and drops the requests still waiting.
void StopChannelCommandServer();
int IsChannelCommandServerRunning();
