/*
 * Starts a child program in a process group of its own and follows it with waitpid until it has
 * gone. The constructor builds the environment, the redirections and the group, then either keeps
 * the child's process id or throws. isRunning() is the one place that reaps the child and records
 * its exit status; waitForExit() polls through it, and terminate() and the destructor rely on
 * both. Once a status is recorded, terminate() returns without signalling, because the system may
 * reuse the process id.
 */
#include "SpawnedProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace CantrelHostTest
{

namespace
{
// Inherited entries that `extra` overrides are left out, so that no name is passed twice with two
// values: DISPLAY=:1 from the caller and { DISPLAY, :2 } in `extra` give only DISPLAY=:2.
std::vector<std::string> environmentWith (const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        const auto name = text.substr (0, text.find ('='));
        if (extra.count (name) == 0)
            result.push_back (text);
    }
    for (const auto& [name, value] : extra)
        result.push_back (name + "=" + value);
    return result;
}

// The pointers lead into the strings' own buffers, so `strings` must stay alive and unchanged
// until the spawn call returns. The closing null marks the end of the array for posix_spawnp.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back (s.data());
    result.push_back (nullptr);
    return result;
}

int statusOf (int waitStatus)
{
    if (WIFEXITED (waitStatus))
        return WEXITSTATUS (waitStatus);
    // Without WUNTRACED, waitpid reports only ended children, so what did not exit was ended by a
    // signal: SIGKILL (9) gives 137, as in a shell.
    return 128 + WTERMSIG (waitStatus);
}
} // namespace

SpawnedProgram::SpawnedProgram (std::vector<std::string> arguments,
                                const std::string& logFile,
                                const std::map<std::string, std::string>& extraEnvironment)
    : logPath (logFile)
{
    if (arguments.empty())
        throw std::runtime_error ("no program to start");

    auto environment = environmentWith (extraEnvironment);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added: standard output is already the log here, and
    // sharing its file offset keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    // Nothing of the test's own (its X connection, JUCE's pipes) leaks into the program.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered after the child's own process id, which is why kill
    // (-processId, ...) reaches the whole group later.
    posix_spawnattr_setpgroup (&attributes, 0);

    pid_t child = -1;
    const auto error = posix_spawnp (&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    // posix_spawnp returns the error number itself, so it is not read from errno.
    if (error != 0)
        throw std::runtime_error ("cannot start " + arguments[0] + ": " + std::strerror (error));
    processId = child;
}

SpawnedProgram::~SpawnedProgram()
{
    terminate();
}

bool SpawnedProgram::isRunning()
{
    if (exitStatus.has_value() || processId <= 0)
        return false;

    int status = 0;
    // With WNOHANG the call returns 0 at once while the child still runs.
    if (waitpid (processId, &status, WNOHANG) == processId)
    {
        exitStatus = statusOf (status);
        // What it left behind in its group (a server it started) goes with it.
        kill (-processId, SIGKILL);
        return false;
    }
    return true;
}

std::optional<int> SpawnedProgram::waitForExit (std::chrono::milliseconds timeout)
{
    // The condition is checked before the first sleep, so a zero timeout still reaps a program
    // that has already exited.
    pollUntil ([this] { return ! isRunning(); }, timeout);
    return exitStatus;
}

void SpawnedProgram::terminate (std::chrono::milliseconds grace)
{
    if (! isRunning())
        return;

    kill (-processId, SIGTERM);
    if (! waitForExit (grace).has_value())
    {
        // SIGKILL cannot be caught or ignored; the wait after it is there to reap the child, so
        // that no zombie stays behind.
        kill (-processId, SIGKILL);
        waitForExit (std::chrono::milliseconds (5000));
    }
}

std::string SpawnedProgram::log() const
{
    std::ifstream file (logPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace CantrelHostTest
