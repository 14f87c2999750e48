#pragma once

// Sockets for the tests' local HTTP server. Windows raises no signal when a
// peer hangs up, so there is no flag to ask for that.
#include <winsock2.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif
