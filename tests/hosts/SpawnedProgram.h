#pragma once

// A program the window tests start (the standalone, jalv, a JACK server), in a process group of
// its own so that whatever it starts in turn goes with it: ending the object ends them all, also
// when a test fails half-way.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace CantrelHostTest
{

class SpawnedProgram
{
public:
    /** Starts `arguments[0]` (found on PATH when it has no slash) with the caller's environment
        plus `extraEnvironment`; its standard output and error go to `logFile`. Throws
        std::runtime_error when it cannot be started. */
    SpawnedProgram (std::vector<std::string> arguments,
                    const std::string& logFile,
                    const std::map<std::string, std::string>& extraEnvironment = {});
    ~SpawnedProgram();
    SpawnedProgram (const SpawnedProgram&) = delete;
    SpawnedProgram& operator= (const SpawnedProgram&) = delete;

    int pid() const { return processId; }

    /** True until the program has exited (it is reaped here when it has). */
    bool isRunning();

    /** Waits for the program to exit by itself; its exit status (128 + signal when a signal
        ended it), or nothing when it is still running after `timeout`. */
    std::optional<int> waitForExit (std::chrono::milliseconds timeout);

    /** Ends the program and its group: SIGTERM, then SIGKILL if it has not gone after `grace`. */
    void terminate (std::chrono::milliseconds grace = std::chrono::milliseconds (3000));

    /** What the program has written to its log so far. */
    std::string log() const;

private:
    int processId = -1;
    std::optional<int> exitStatus;
    std::string logPath;
};

/** Polls `condition` every 50 ms until it holds or `timeout` passes; true when it held. */
template <typename Condition>
bool pollUntil (Condition&& condition, std::chrono::milliseconds timeout);

} // namespace CantrelHostTest

#include <thread>

template <typename Condition>
bool CantrelHostTest::pollUntil (Condition&& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}
