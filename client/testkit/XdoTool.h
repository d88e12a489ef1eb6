#pragma once

#include "client/testkit/XvfbDisplay.h"
#include "testing/uReportProgramRun.h"

#include <QPoint>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// An X window's id as xdotool names it.
using TXWindow = std::uint32_t;

// X input and window look-ups on one display through xdotool, as an
// operator would act: keys and typing go to the window that has the input
// focus, clicks to the place under the pointer (XTEST, which a program
// cannot tell from a real keyboard and mouse). Each call runs xdotool from
// its argument vector (no shell) with DISPLAY naming the display, within a
// time limit; a call that fails or runs out of time raises with xdotool's
// standard error. Effects on the program arrive after the call returns:
// wait for them.
//
// The display has no window manager: windows lie where the programs put
// them, and Activate raises and focuses a window itself.
//
// Any thread; each call is one child process.
class TXdoTool {
public:
    explicit TXdoTool(std::string display, std::chrono::seconds callTime = std::chrono::seconds(10))
        : FProgram(ProgramOnPath("xdotool", "xdotool")), FDisplay(std::move(display)), FCallTime(callTime)
    {
    }
    explicit TXdoTool(const TXvfbDisplay &display) : TXdoTool(display.Name()) {}

    // The one shown window named exactly `name`, waited for; raises after
    // the time, or when several shown windows bear the name, listing the
    // names of the shown windows.
    TXWindow SearchWindow(const std::string &name, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::vector<TXWindow> found = ShownWindows(name);
            if (found.size() > 1)
                throw std::runtime_error(std::to_string(found.size()) + " shown windows are named \"" + name +
                                         "\" on " + FDisplay + "; shown: " + ShownNames());
            if (found.size() == 1)
                return found.front();
            if (std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("No window named \"" + name + "\" was shown on " + FDisplay + " within " +
                                         std::to_string(timeout.count()) + " ms; shown: " + ShownNames());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Waits until no shown window is named `name`; raises after the time.
    void WaitUntilGone(const std::string &name, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ShownWindows(name).empty()) {
            if (std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("The window \"" + name + "\" is still shown on " + FDisplay + " after " +
                                         std::to_string(timeout.count()) + " ms");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The shown windows named exactly `name`, now.
    std::vector<TXWindow> ShownWindows(const std::string &name) const
    {
        std::vector<TXWindow> named;
        // xdotool matches names as case-blind regular expressions: the
        // pattern narrows, the name read back decides.
        for (const TXWindow window : Search("^" + EscapedPattern(name) + "$"))
            if (WindowName(window) == name)
                named.push_back(window);
        return named;
    }
    std::string WindowName(TXWindow window) const
    {
        std::string name = Run({"getwindowname", std::to_string(window)});
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        return name;
    }
    // Where the window lies on the screen and its size.
    QRect Geometry(TXWindow window) const
    {
        std::map<std::string, int> values;
        std::istringstream lines(Run({"getwindowgeometry", "--shell", std::to_string(window)}));
        for (std::string line; std::getline(lines, line);)
            if (const auto equals = line.find('='); equals != std::string::npos)
                values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        for (const char *key : {"X", "Y", "WIDTH", "HEIGHT"})
            if (!values.contains(key))
                throw std::runtime_error("xdotool gave no " + std::string(key) + " for window " +
                                         std::to_string(window));
        return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
    }

    // Gives the window the input focus, waiting until it has it.
    void Focus(TXWindow window) const { Run({"windowfocus", "--sync", std::to_string(window)}); }
    // Raises the window above the others and focuses it.
    void Activate(TXWindow window) const
    {
        Run({"windowraise", std::to_string(window)});
        Focus(window);
    }
    // Presses and releases key sequences such as "alt+v" or "Return",
    // several separated by spaces, on the focused window. A key name that X
    // does not know raises, where xdotool would skip it and succeed.
    void Key(const std::string &keys) const
    {
        std::vector<std::string> arguments{"key", "--delay", "20"};
        std::istringstream sequences(keys);
        for (std::string sequence; sequences >> sequence;)
            arguments.push_back(sequence);
        const TReportProgramResult result = Call(arguments);
        if (result.StandardError.find("No such key name") != std::string::npos)
            throw std::runtime_error("xdotool " + Joined(arguments) + " on " + FDisplay +
                                     " found a key name unknown: " + result.StandardError);
    }
    // Focuses the window, then presses the keys.
    void Key(TXWindow window, const std::string &keys) const
    {
        Focus(window);
        Key(keys);
    }
    // Types the text, character by character, on the focused window.
    void Type(const std::string &text) const { Run({"type", "--delay", "20", "--", text}); }
    // Clicks the mouse button (1 left, 2 middle, 3 right) at a point of the
    // screen. The server takes the move and the click in their order; no
    // --sync, which waits for ever when the pointer is there already.
    void Click(QPoint onScreen, int button = 1) const
    {
        Run({"mousemove", std::to_string(onScreen.x()), std::to_string(onScreen.y()), "click",
             std::to_string(button)});
    }
    // Clicks at a point of the window, from its top left corner.
    void Click(TXWindow window, QPoint inWindow, int button = 1) const
    {
        Run({"mousemove", "--window", std::to_string(window), std::to_string(inWindow.x()),
             std::to_string(inWindow.y()), "click", std::to_string(button)});
    }

    // Any xdotool command; answers its standard output.
    std::string Run(const std::vector<std::string> &arguments) const { return Call(arguments).StandardOutput; }

private:
    // Runs the command; raises unless it ends with 0.
    TReportProgramResult Call(const std::vector<std::string> &arguments) const
    {
        TReportProgramResult result = RunReportProgram(FProgram, arguments, {"DISPLAY=" + FDisplay}, "/", FCallTime);
        if (result.ExitCode != 0)
            throw std::runtime_error("xdotool " + Joined(arguments) + " on " + FDisplay +
                                     (result.TimedOut ? " ran out of time" : " failed") + ": " +
                                     result.StandardError);
        return result;
    }
    // The shown windows whose names match the pattern; none is no failure.
    std::vector<TXWindow> Search(const std::string &pattern) const
    {
        const TReportProgramResult result = RunReportProgram(
            FProgram, {"search", "--onlyvisible", "--name", pattern}, {"DISPLAY=" + FDisplay},
            "/", FCallTime);
        // It ends with 1 when it found none.
        if (result.ExitCode != 0 && !(result.ExitCode == 1 && result.StandardOutput.empty()))
            throw std::runtime_error("xdotool search on " + FDisplay + " failed: " + result.StandardError);
        std::vector<TXWindow> windows;
        std::istringstream lines(result.StandardOutput);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                windows.push_back(TXWindow(std::stoul(line)));
        return windows;
    }
    // The names of all shown windows, for failure messages.
    std::string ShownNames() const
    {
        std::string names;
        for (const TXWindow window : Search("."))
            names += (names.empty() ? "\"" : ", \"") + WindowName(window) + "\"";
        return names.empty() ? "none" : names;
    }
    static std::string EscapedPattern(const std::string &text)
    {
        std::string pattern;
        for (const char c : text) {
            if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos)
                pattern += '\\';
            pattern += c;
        }
        return pattern;
    }
    static std::string Joined(const std::vector<std::string> &arguments)
    {
        std::string text;
        for (const std::string &argument : arguments)
            text += (text.empty() ? "" : " ") + argument;
        return text;
    }

    // Constant after construction.
    std::filesystem::path FProgram;
    std::string FDisplay;
    std::chrono::seconds FCallTime;
};
