// The built LV2 bundle's UI in the reference LV2 host, jalv.gtk3, found by its URI on LV2_PATH as
// a host's scan finds it: the plug-in's window appears inside jalv's, shows the editor at its size
// for the screen, and jalv closes cleanly when its window is closed. jalv plays through JACK, so
// the test runs a JACK server of its own on the dummy driver.

#include "WindowTestSupport.h"

#include <unistd.h>

#include <filesystem>

using namespace CantrelHostTest;

namespace
{
const char* const pluginUri = "urn:oskvar:cantrel";

std::string logPath (const char* name)
{
    return artefactFolder().getChildFile (name).getFullPathName().toStdString();
}

/** A JACK server on the dummy driver under a name of its own, so that nothing else on the machine
    (another test, a user's JACK) is touched. */
class JackServer
{
public:
    JackServer()
        : name ("cantrel-window-test-" + std::to_string (getpid())),
          server ({ "jackd", "--no-realtime", "--name", name, "-d", "dummy", "-r", "48000", "-p", "256" },
                  logPath ("lv2-jackd.log"), { { "JACK_NO_START_SERVER", "1" } })
    {
    }

    /** Waits until the server takes clients: its socket is there, which it opens last. Asking
        with a client (jack_lsp) while it starts is no good: both create JACK's shared metadata
        database at once, and a database spoilt that way makes every later client on the
        machine abort in jack_client_open. */
    bool waitUntilReady()
    {
        return pollUntil ([this] { return ! server.isRunning() || hasSocket(); }, 15s) && server.isRunning();
    }

    std::map<std::string, std::string> clientEnvironment() const
    {
        return { { "JACK_DEFAULT_SERVER", name }, { "JACK_NO_START_SERVER", "1" } };
    }

    std::string log() const { return server.log(); }

private:
    bool hasSocket() const
    {
        const auto prefix = "jack_" + name + "_";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm", error))
            if (entry.path().filename().string().rfind (prefix, 0) == 0 && entry.is_socket (error))
                return true;
        return false;
    }

    std::string name;
    SpawnedProgram server;
};
} // namespace

TEST (Lv2Window, JalvShowsTheUiSizedForTheScreenAndClosesCleanly)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through scripts/with-display.sh";
    JackServer jack;
    ASSERT_TRUE (jack.waitUntilReady()) << jack.log();

    auto environment = jack.clientEnvironment();
    environment["LV2_PATH"] = lv2SearchPath().toStdString();
    SpawnedProgram jalv ({ "jalv.gtk3", pluginUri }, logPath ("lv2-jalv.log"), environment);

    XDisplayConnection x;
    XWindowId host = 0, ui = 0;
    pollUntil ([&]
    {
        for (auto w : x.visibleClientWindowsOf (jalv.pid()))
            for (auto inner : x.viewableDescendantsWithProperty (w, "_XEMBED_INFO"))
                host = w, ui = inner;
        return ui != 0 || ! jalv.isRunning();
    }, 20s);
    ASSERT_NE (ui, 0u) << "no plug-in window inside a jalv window\n" << jalv.log();
    movePointerAway();

    pollUntil ([&] { return hasEditorSize (x.geometry (ui).width, x.geometry (ui).height); }, 5s);
    const auto hostGeometry = x.geometry (host);
    const auto uiGeometry = x.geometry (ui);
    EXPECT_TRUE (hasEditorSize (uiGeometry.width, uiGeometry.height));

    const auto shot = captureWhenShown ([&]
    {
        return EditorShot { toImage (x.capture (host)),
                            { uiGeometry.x - hostGeometry.x, uiGeometry.y - hostGeometry.y, uiGeometry.width, uiGeometry.height } };
    }, "lv2-jalv.png", 15000ms, [] { juce::Thread::sleep (100); });
    const auto faults = editorFaults (shot);
    EXPECT_TRUE (faults.isEmpty()) << faultText (faults);

    x.requestClose (host);
    const auto status = jalv.waitForExit (10000ms);
    ASSERT_TRUE (status.has_value()) << "jalv still running 10 s after its window was asked to close";
    EXPECT_EQ (*status, 0) << jalv.log();
}
