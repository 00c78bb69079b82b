"""An X server and a window manager of a test's own, and what a person does on them.

The pointer goes where a control shows and clicks; keys go to the window that the window
manager made active; what a window looks like is read back from the screen. Nothing here
looks inside the program.
"""

import os
import select
import subprocess
import time

WAIT_SECONDS = 20  # for one window to appear, close or become active, on a loaded machine

# The tools, and the Debian packages they come in.
TOOLS = [("Xvfb", "xvfb"), ("openbox", "openbox"), ("xdotool", "xdotool"), ("import", "imagemagick"),
         ("xwininfo", "x11-utils"), ("xprop", "x11-utils")]


class Failure(Exception):
    pass


def rounded(value, numerator, denominator):
    """value * numerator / denominator to the nearest integer, halves away from zero."""
    product = value * numerator
    return (product + denominator // 2) // denominator


class DialogUnits:
    """The font's average character width and height, found back from a dialog's client size."""

    def __init__(self, client, units_size):
        width, height = client
        widths = [a for a in range(1, 100) if rounded(units_size[0], a, 4) == width]
        heights = [h for h in range(1, 200) if rounded(units_size[1], h, 8) == height]
        if len(widths) != 1 or len(heights) != 1:
            raise Failure(f"a client area of {width}x{height} is not {units_size[0]}x{units_size[1]} dialog units")
        self.char_width = widths[0]
        self.char_height = heights[0]

    def rect(self, place):
        x, y, w, h = place
        left, top = rounded(x, self.char_width, 4), rounded(y, self.char_height, 8)
        right, bottom = rounded(x + w, self.char_width, 4), rounded(y + h, self.char_height, 8)
        return left, top, right - left, bottom - top

    def point(self, x, y):
        return rounded(x, self.char_width, 4), rounded(y, self.char_height, 8)


class Window:
    def __init__(self, wid, name, x, y, width, height):
        self.id, self.name = wid, name
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"window {self.id} '{self.name}' {self.width}x{self.height}+{self.x}+{self.y}"


class Display:
    """An X server and a window manager of this test's own."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME",
                     "QT_STYLE_OVERRIDE", "XAUTHORITY"):
            self.env.pop(name, None)
        home = os.path.join(work, "home")
        runtime = os.path.join(work, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                        XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")

    def start(self):
        self.env["DISPLAY"] = self._start_server()
        # A window manager that ends before it takes over the screen is started again (twice at
        # most), and a slow one on a loaded machine is given twice the usual wait.
        for _ in range(3):
            manager = self.spawn(["openbox", "--sm-disable"], "openbox")
            self.poll(lambda: self._window_manager_runs() or manager.poll() is not None,
                      "the window manager to start", seconds=2 * WAIT_SECONDS)
            if self._window_manager_runs():
                return
        with open(os.path.join(self.work, "openbox.log"), errors="replace") as log:
            raise Failure("the window manager did not start: " + " / ".join(log.read().split("\n")[-5:]))

    def _window_manager_runs(self):
        return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)

    def _start_server(self):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                   "Xvfb", pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise Failure("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb ended before reporting its display")
            number += chunk
        os.close(read_end)
        return ":" + number.decode().strip()

    def spawn(self, command, name, cwd=None, pass_fds=()):
        log = open(os.path.join(self.work, f"{name}.log"), "ab")
        process = subprocess.Popen(command, env=self.env, cwd=cwd, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, pass_fds=pass_fds)
        log.close()
        self.processes.append(process)
        return process

    def stop(self):
        # The newest first: the program, then the window manager, then the server.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=WAIT_SECONDS)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def poll(self, condition, what, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.05)

    def screenshot(self, path):
        self.run(["import", "-window", "root", path], check=False)

    # --- what a person sees ------------------------------------------------------------

    def windows_of(self, process):
        out = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)], check=False)
        windows = []
        for wid in out.split():
            info = self.run(["xwininfo", "-id", wid], check=False)
            fields = {}
            for line in info.splitlines():
                key, _, value = line.strip().partition(":")
                fields[key] = value.strip()
            if fields.get("Map State") != "IsViewable":
                continue
            name = self.run(["xdotool", "getwindowname", wid], check=False).rstrip("\n")
            windows.append(Window(int(wid), name, int(fields["Absolute upper-left X"]),
                                  int(fields["Absolute upper-left Y"]), int(fields["Width"]), int(fields["Height"])))
        return windows

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out else None

    def grab(self):
        """The screen as rows of RGB bytes."""
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=WAIT_SECONDS).stdout
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        width, height = int(fields[1]), int(fields[2])
        pixels = data[position + 1:]
        return width, height, pixels

    def region(self, x, y, width, height):
        screen_width, _, pixels = self.grab()
        return b"".join(pixels[((y + row) * screen_width + x) * 3:((y + row) * screen_width + x + width) * 3]
                        for row in range(height))

    def steady_region(self, x, y, width, height, what):
        """The region once it has stopped changing: the window has finished drawing it."""
        previous = [self.region(x, y, width, height)]

        def settled():
            now = self.region(x, y, width, height)
            same = now == previous[0]
            previous[0] = now
            return now if same else None
        return self.poll(settled, what)

    def move(self, x, y):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y, button=1):
        self.move(x, y)
        self.run(["xdotool", "click", str(button)])

    def key(self, window, *keys):
        """Keys, as typed, once `window` is the active one."""
        self.poll(lambda: self.active_window() == window.id, f"{window} to become active")
        self.run(["xdotool", "key", "--clearmodifiers", *keys])

    def type(self, window, text):
        self.poll(lambda: self.active_window() == window.id, f"{window} to become active")
        self.run(["xdotool", "type", "--delay", "20", text])


class Program:
    """One run of `vantrixer` on the display."""

    def __init__(self, display, binary, arguments=(), cwd=None):
        self.display = display
        self.process = display.spawn([binary, *arguments], "vantrixer", cwd=cwd)
        self.seen = set()

    def new_window(self, what, name=None, accept=None):
        """Waits for a window of the program that was not there before."""
        def found():
            if self.process.poll() is not None:
                raise Failure(f"vantrixer ended (status {self.process.returncode}) while waiting for {what}")
            for window in self.display.windows_of(self.process):
                if (window.id not in self.seen and (name is None or window.name == name) and
                        (accept is None or accept(window))):
                    return window
            return None
        window = self.display.poll(found, what)
        self.seen.add(window.id)
        return window

    def gone(self, window, what):
        self.display.poll(lambda: all(w.id != window.id for w in self.display.windows_of(self.process)),
                          f"{what} to close")
        self.seen.discard(window.id)

    def no_new_window(self, what, seconds=2.0):
        """Nothing opens: the program stays as it is for a while."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            extra = [w for w in self.display.windows_of(self.process) if w.id not in self.seen]
            if extra:
                raise Failure(f"{what}, but {extra[0]} opened")
            time.sleep(0.1)

    def ended(self, what):
        try:
            status = self.process.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure(f"vantrixer is still running after {what}")
        if status != 0:
            raise Failure(f"vantrixer ended with status {status} after {what}")
