// Cold start of the program to its mapped main window, beside a bare main window with an MDI
// area (bare_mainwindow): each run is a new process on a private Xvfb display, timed from the
// start of the process to the server's MapNotify of its first top-level window, then killed.
// The two are run in turns; medians of the rounds. The program starts on a scratch home (its
// first start: no settings, no database).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

extern char** environ;

namespace {

struct Display_ {
    pid_t server = -1;
    Display* dpy = nullptr;
    std::string name;
};

Display_& xvfb()
{
    static Display_ d;
    if (d.dpy)
        return d;
    for (int n = 90 + getpid() % 100; n < 400 && !d.dpy; n += 7) {
        d.name = ":" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(lock.c_str(), F_OK) == 0)
            continue;
        const char* argv[] = {"Xvfb", d.name.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", nullptr};
        if (posix_spawnp(&d.server, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            break;
        for (int i = 0; i < 100 && !d.dpy; ++i) {
            usleep(50000);
            d.dpy = XOpenDisplay(d.name.c_str());
        }
    }
    if (d.dpy)
        XSelectInput(d.dpy, DefaultRootWindow(d.dpy), SubstructureNotifyMask);
    return d;
}

void stopXvfb()
{
    Display_& d = xvfb();
    if (d.dpy)
        XCloseDisplay(d.dpy);
    if (d.server > 0) {
        kill(d.server, SIGTERM);
        waitpid(d.server, nullptr, 0);
    }
}

// Milliseconds from the start of `program` to the first top-level window it maps (-1: none in 20 s).
double timeToMapped(const std::string& program, const std::string& home)
{
    Display_& d = xvfb();
    while (XPending(d.dpy)) {
        XEvent e;
        XNextEvent(d.dpy, &e);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("DISPLAY=", 0) != 0 && s.rfind("HOME=", 0) != 0 && s.rfind("XDG_", 0) != 0 &&
            s.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(s);
    }
    env.push_back("DISPLAY=" + d.name);
    env.push_back("HOME=" + home);
    env.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const char* argv[] = {program.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &fa, nullptr, const_cast<char**>(argv), envp.data()) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&fa);
    double ms = -1;
    const int fd = ConnectionNumber(d.dpy);
    while (ms < 0) {
        if (!XPending(d.dpy)) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                break;
        }
        XEvent e;
        XNextEvent(d.dpy, &e);
        if (e.type == MapNotify)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ColdStartToMappedWindow(benchmark::State& state)
{
    if (!xvfb().dpy) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    char tmpl[] = "/tmp/kv-startup-XXXXXX";
    const std::string home = mkdtemp(tmpl) ? tmpl : "/tmp";
    // KV_STARTUP_PROGRAM names another build of the program to compare.
    const char* other = std::getenv("KV_STARTUP_PROGRAM");
    const std::string program = other && *other ? std::string(other) : std::string(KV_BIN_DIR) + "/kalvero2";
    const std::string floor = std::string(KV_BIN_DIR) + "/kv_bare_mainwindow";
    // One start first: the settings of a first start are written, later starts read them.
    timeToMapped(program, home);
    std::vector<double> prog, fl;
    for (auto _ : state) {
        const bool programFirst = prog.size() % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == programFirst)
                prog.push_back(timeToMapped(program, home));
            else
                fl.push_back(timeToMapped(floor, home));
        }
    }
    const double p = median(prog), f = median(fl);
    state.counters["programMs"] = p;
    state.counters["floorMs"] = f;
    state.counters["ratio"] = f > 0 ? p / f : 0;
    state.SetLabel("kalvero2 / bare QMainWindow with an MDI area, to the mapped window");
    std::string rm = "rm -rf '" + home + "'";
    if (home != "/tmp" && std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", home.c_str());
}
BENCHMARK(BM_ColdStartToMappedWindow)->Iterations(21)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopXvfb();
    return 0;
}
