/*
 * Runs the demo backend until SIGINT or SIGTERM: it parses the options, starts the server, prints
 * the address, waits in sigwait and then stops the server. The exit code is 2 for an unusable
 * command line and 1 when an exception ends the run.
 */
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "options.h"
#include "server.h"

int main(int argc, char** argv) {
    using namespace kinlo::demo;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLine line;
    try {
        line = parseCommandLine(arguments);
    } catch (const UsageError& error) {
        std::cerr << "kinlo-demo-backend: " << error.what() << "\n" << kUsage;
        return 2;
    }
    if (line.help) {
        std::cout << kUsage;
        return 0;
    }

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Otherwise writing to a connection the client has closed could end the whole process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        DemoServer server(line.options);
        server.start();
        // The flush lets a process reading this line through a pipe get it at once.
        std::cout << "listening on " << server.baseUrl() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "kinlo-demo-backend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
