#pragma once

#include "testing/uTestSupport.h"

#include <QImage>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The full path of a program found on the test's PATH, as a shell would
// find it; raises when none is there, naming the package that brings it.
inline std::filesystem::path ProgramOnPath(const std::string &name, const std::string &package)
{
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
            return candidate;
    }
    throw std::runtime_error(name + " is not on the PATH; scripts/install-deps installs it (package " + package +
                             ")");
}

// A private X display for one test: an Xvfb server of 1280x1024 pixels at
// 24 bits, started as a child of the test, which picks a free display number
// itself (-displayfd), so tests side by side never share a display, and
// takes no TCP connections. The construction returns once the server
// accepts connections; the destruction ends it by its process id (SIGTERM,
// then SIGKILL) and reaps it. Should the test program die first, the kernel
// ends the server too (its parent-death signal), so no display outlives a
// crashed test.
//
// The thread that makes the object uses it: the parent-death signal follows
// that thread, so it must also outlive the object.
class TXvfbDisplay {
public:
    static constexpr int Width = 1280;
    static constexpr int Height = 1024;

    explicit TXvfbDisplay(std::chrono::seconds startTime = std::chrono::seconds(15)) : FLog(FTemp / "Xvfb.log")
    {
        Start(startTime);
    }
    ~TXvfbDisplay() { Stop(); }
    TXvfbDisplay(const TXvfbDisplay &) = delete;
    TXvfbDisplay &operator=(const TXvfbDisplay &) = delete;

    // The display's name for DISPLAY, e.g. ":3".
    const std::string &Name() const { return FName; }
    // The server's process id.
    pid_t Pid() const { return FPid; }

    // The whole screen as it is now, read from the server.
    QImage Screenshot() const
    {
        const TConnection connection = Connect();
        if (!connection)
            throw std::runtime_error("Cannot connect to the X display " + FName + " for a screenshot");
        xcb_connection_t *const c = connection.get();
        const xcb_setup_t *const setup = xcb_get_setup(c);
        const xcb_screen_t *const screen = xcb_setup_roots_iterator(setup).data;
        // The server holds each pixel of the screen's depth in 32 bits,
        // lowest byte first (B, G, R, unused): Qt's RGB32 on this machine.
        int bitsPerPixel = 0;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
            if (format.data->depth == screen->root_depth)
                bitsPerPixel = format.data->bits_per_pixel;
        if (bitsPerPixel != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            throw std::runtime_error("The X display " + FName + " keeps pixels in a form other than 32-bit BGRX");
        const std::uint16_t width = screen->width_in_pixels;
        const std::uint16_t height = screen->height_in_pixels;
        xcb_generic_error_t *error = nullptr;
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height, ~0u), &error),
            &std::free);
        if (!reply) {
            const int code = error ? error->error_code : 0;
            std::free(error);
            throw std::runtime_error("The X display " + FName + " refused the screenshot (error " +
                                     std::to_string(code) + ")");
        }
        const std::size_t bytes = std::size_t(width) * height * 4;
        if (std::size_t(xcb_get_image_data_length(reply.get())) < bytes)
            throw std::runtime_error("The X display " + FName + " sent a short screenshot");
        QImage image(width, height, QImage::Format_RGB32);
        const std::uint8_t *source = xcb_get_image_data(reply.get());
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
            std::memcpy(line, source + std::size_t(y) * width * 4, std::size_t(width) * 4);
            // The unused byte may be anything; RGB32 wants it opaque.
            for (int x = 0; x < width; ++x)
                line[x] |= 0xff000000u;
        }
        return image;
    }
    // Saves the screenshot as a PNG file; raises when it cannot be written.
    void SaveScreenshot(const std::filesystem::path &file) const
    {
        if (!Screenshot().save(QString::fromStdString(file.string()), "PNG"))
            throw std::runtime_error("Cannot write the screenshot " + file.string());
    }

private:
    using TConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

    // A connection to the display, or none while it takes none.
    TConnection Connect() const
    {
        TConnection connection(xcb_connect(FName.c_str(), nullptr), &xcb_disconnect);
        if (xcb_connection_has_error(connection.get()))
            connection.reset();
        return connection;
    }

    [[noreturn]] void Fail(const std::string &message)
    {
        Stop();
        const std::string messages = ReadWholeFile(FLog);
        throw std::runtime_error(message + "; Xvfb wrote:\n" + messages);
    }

    void Start(std::chrono::seconds startTime)
    {
        const std::filesystem::path program = ProgramOnPath("Xvfb", "xvfb");
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int log = ::open(FLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string numberFd = std::to_string(ends[1]);
        std::vector<std::string> arguments{program.string(), "-displayfd", numberFd, "-screen", "0",
                                           std::to_string(Width) + "x" + std::to_string(Height) + "x24",
                                           "-nolisten", "tcp"};
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        // fork and exec, not posix_spawn, for the parent-death signal. The
        // child makes only async-signal-safe calls.
        const pid_t pid = input < 0 || log < 0 ? -1 : ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            ::dup2(input, 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            // The one descriptor beyond the standard streams that Xvfb gets.
            ::fcntl(ends[1], F_SETFD, 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        const int forkError = errno;
        for (const int fd : {ends[1], input, log})
            if (fd >= 0)
                ::close(fd);
        if (pid < 0) {
            ::close(ends[0]);
            throw std::runtime_error("Cannot start " + program.string() + ": " + std::strerror(forkError));
        }
        FPid = pid;

        // Xvfb writes the display number and a line end once it listens.
        const auto deadline = std::chrono::steady_clock::now() + startTime;
        std::string number;
        while (number.empty() || number.back() != '\n') {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd reader{ends[0], POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&reader, 1, int(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            char chunk[16];
            const ssize_t got = ready > 0 ? ::read(ends[0], chunk, sizeof chunk) : 0;
            if (got <= 0) {
                ::close(ends[0]);
                Fail(ready > 0 ? "Xvfb ended without naming its display"
                               : "Xvfb named no display within " + std::to_string(startTime.count()) + " s");
            }
            number.append(chunk, std::size_t(got));
        }
        ::close(ends[0]);
        FName = ":" + number.substr(0, number.size() - 1);
        while (!Connect()) {
            if (std::chrono::steady_clock::now() >= deadline)
                Fail("The X display " + FName + " takes no connections");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void Stop() noexcept
    {
        if (FPid <= 0)
            return;
        ::kill(FPid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (bool killed = false;;) {
            int status = 0;
            const pid_t ended = ::waitpid(FPid, &status, killed ? 0 : WNOHANG);
            if (ended == FPid || (ended < 0 && errno != EINTR))
                break;
            if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
                ::kill(FPid, SIGKILL);
                killed = true;
            } else if (ended == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        FPid = -1;
    }

    // Constant after the start.
    TTempFolder FTemp;
    std::filesystem::path FLog;  // Xvfb's standard output and error
    std::string FName;
    pid_t FPid = -1;
};
