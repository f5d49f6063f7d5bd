#pragma once

#include <sys/types.h>

namespace quorvel::standin::StandinServer {

// What a call runs once its process has taken the caller's state: the stand-in's main.
using Entry = int (*)(int argc, char** argv);

// Serves calls of the client (client/xcrun.c) under the name argv[1] until the process that started the
// server ends: one forked process per call, which takes the caller's arguments, environment,
// working folder, umask, signal state and standard streams and runs `entry`. Writes "ready" and a
// line feed to standard output once calls are taken. Touches no Qt state before a call's fork, so
// that each call reads its own environment. Returns the exit status of the server.
int serve(char** argv, Entry entry);

// The process the invocation stands for: the caller's client when a server runs the call.
pid_t callerProcess();

} // namespace quorvel::standin::StandinServer
