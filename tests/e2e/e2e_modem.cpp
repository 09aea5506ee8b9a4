// Stands in for a modem in the end-to-end tests: the tests' pseudo-terminal
// modem (its port end set raw, as an administrator sets up a modem port),
// linked under the name given (the program folder's "COM3"), appending every
// byte the program writes to it to a file, until it is terminated.
#include "support/PseudoModem.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void Stop(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINK OUTPUT\n", argv[0]);
        return 2;
    }
    try {
        tellaro::test::PseudoModem modem;
        modem.LinkAs(argv[1]);
        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out) {
            std::perror("fopen");
            return 1;
        }
        std::signal(SIGTERM, Stop);
        std::signal(SIGINT, Stop);
        std::printf("%s\n", modem.PortPath().c_str());
        std::fflush(stdout);
        std::size_t written = 0;
        while (!g_stop) {
            const std::string& received = modem.Received(written + 1, std::chrono::milliseconds(100));
            if (received.size() > written) {
                std::fwrite(received.data() + written, 1, received.size() - written, out);
                std::fflush(out);
                written = received.size();
            }
        }
        std::fclose(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
