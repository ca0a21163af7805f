// The example's sample web services on their own, for a host built against
// the installed package (examples/consumer): serves every sample answer on
// 127.0.0.1, prints "127.0.0.1:PORT" as its first line, and serves until
// SIGINT or SIGTERM, or until the time limit (seconds, default 120) passes.
//
//   ostrel_sample_service [seconds]
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/LoopbackServer.h"
#include "support/SampleServices.h"

int main(int argc, char** argv) {
  const long limit = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 120;
  if (limit <= 0) {
    std::fprintf(stderr, "usage: %s [seconds > 0]\n", argv[0]);
    return 2;
  }
  // Blocked before the server starts its threads, so only sigtimedwait
  // below takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  ostrel_test::SampleServices samples;  // outlives the server's serving
  ostrel_test::LoopbackServer server;
  samples.ServeOn(server);
  std::printf("%s\n", server.hostPort().c_str());
  std::fflush(stdout);

  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += limit;
  int signal = -1;
  while (signal < 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec >= until.tv_sec) break;
    timespec left{until.tv_sec - now.tv_sec, 0};
    signal = sigtimedwait(&stop, nullptr, &left);
    if (signal < 0 && errno != EINTR && errno != EAGAIN) break;
  }
  std::fprintf(stderr, "sample service: %zu requests, %zu unserved%s\n", server.requestCount(),
               samples.Unserved().size(), signal < 0 ? " (time limit)" : "");
  return 0;
}
