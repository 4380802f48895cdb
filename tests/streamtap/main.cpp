// Test entry: moves the test process, and so every streamtap and peer it starts, into a network
// namespace of its own whose only interface is the loopback. LSL traffic then cannot leave this
// machine nor meet another test's streams. Where that is not permitted, the tests' LSL configuration
// (machine scope, loopback peer, a session of its own) still keeps the traffic local.
#include <gtest/gtest.h>

#ifdef __linux__
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
bool isolateNetwork() {
#ifdef __linux__
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(sock, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
    close(sock);
    return up;
#else
    return false;
#endif
}
} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    isolateNetwork();
    return RUN_ALL_TESTS();
}
