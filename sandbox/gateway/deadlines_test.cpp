#include "sandbox/gateway/deadlines.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qelvo::sandbox {
namespace {

using Clock = Deadlines::Clock;
using std::chrono::milliseconds;

// A connected pair: the deadlines get one end, the test reads the other.
struct Pair {
  Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~Pair() {
    close(fd[0]);
    close(fd[1]);
  }
  // Whether the far end was shut down, waiting for it at most guard.
  bool CutWithin(std::chrono::seconds guard) {
    timeval tv{static_cast<time_t>(guard.count()), 0};
    setsockopt(fd[1], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    return recv(fd[1], &c, 1, 0) == 0;
  }
  bool CutAlready() {
    char c;
    return recv(fd[1], &c, 1, MSG_DONTWAIT) == 0;
  }
  int fd[2];
};

TEST(DeadlinesTest, APassedDeadlineShutsTheSocketDownAndADisarmedOneDoesNot) {
  Deadlines deadlines;
  Pair disarmed, due;
  Deadlines::Id a = deadlines.Open(), b = deadlines.Open();
  deadlines.SetSocket(a, disarmed.fd[0]);
  deadlines.SetSocket(b, due.fd[0]);
  deadlines.Arm(a, Clock::now() + milliseconds(10));
  deadlines.Disarm(a);
  // Later than a's, so once b is cut a's would have been too.
  deadlines.Arm(b, Clock::now() + milliseconds(50));
  EXPECT_TRUE(due.CutWithin(std::chrono::seconds(30)));
  EXPECT_FALSE(disarmed.CutAlready());
  EXPECT_EQ(deadlines.expired(), 1u);
}

TEST(DeadlinesTest, ArmingAgainMovesTheDeadline) {
  Deadlines deadlines;
  Pair moved, marker;
  Deadlines::Id a = deadlines.Open(), b = deadlines.Open();
  deadlines.SetSocket(a, moved.fd[0]);
  deadlines.SetSocket(b, marker.fd[0]);
  deadlines.Arm(a, Clock::now() + milliseconds(10));
  deadlines.Arm(a, Clock::now() + std::chrono::hours(1));
  deadlines.Arm(b, Clock::now() + milliseconds(50));
  EXPECT_TRUE(marker.CutWithin(std::chrono::seconds(30)));
  EXPECT_FALSE(moved.CutAlready());
}

// The worker learns its socket when the handshake starts; a deadline that
// passed before cuts it as soon as it is known.
TEST(DeadlinesTest, ADeadlinePassedBeforeTheSocketIsKnownCutsItOnceKnown) {
  Deadlines deadlines;
  Pair late;
  Deadlines::Id id = deadlines.Open();
  deadlines.Arm(id, Clock::now() - milliseconds(1));
  deadlines.SetSocket(id, late.fd[0]);
  EXPECT_TRUE(late.CutWithin(std::chrono::seconds(30)));
}

// The socket's number may name another connection once its owner closes it;
// the deadlines act on their own duplicate, which Close lets go.
TEST(DeadlinesTest, CloseLetsTheSocketGo) {
  Deadlines deadlines;
  Pair pair;
  Deadlines::Id id = deadlines.Open();
  deadlines.SetSocket(id, pair.fd[0]);
  deadlines.Arm(id, Clock::now() + std::chrono::hours(1));
  close(pair.fd[0]);
  EXPECT_FALSE(pair.CutAlready());  // still held by the duplicate
  deadlines.Close(id);
  EXPECT_TRUE(pair.CutAlready());   // the last descriptor of that end is gone
  pair.fd[0] = dup(pair.fd[1]);     // for the destructor
}

}  // namespace
}  // namespace qelvo::sandbox
